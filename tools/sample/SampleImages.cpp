#include "tools/sample/SampleImages.h"

namespace sample {

void WriteSampleImages(const std::filesystem::path&, const std::filesystem::path&, int) {}

}  // namespace sample

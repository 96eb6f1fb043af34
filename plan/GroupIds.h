// The two fixed client groups of both versions.
#pragma once

namespace plan {

// The old default group: not copied as a group; its clients move to kClientGroupId. The
// desktop-show row is written for it.
inline constexpr const char* kDefaultGroupId = "{2579245B-7E08-46e2-9A66-24D3FBCC2829}";
// The group that receives the clients of kDefaultGroupId; not copied as a group either.
inline constexpr const char* kClientGroupId = "{0191103D-19D8-4F13-A647-BCD04DF9DE35}";

}  // namespace plan

// Shared helpers of the image tests: a run log to read back, and real image folders.
#pragma once

#include <filesystem>
#include <string>

#include "app/RunLog.h"
#include "images/RowMap.h"
#include "tests/support/TempDir.h"
#include "text/PathText.h"

namespace imagetest {

// Routes the run log into a temporary file for the lifetime of the object.
class LogCapture {
public:
    LogCapture() { app::SetupRunLog(dir_ / "ferrovane.bin"); }
    ~LogCapture() { app::ShutdownRunLog(); }
    // Everything logged so far; ends the capture.
    std::string Text() {
        app::CloseRunLog();
        return testsupport::ReadFile(text::WideToPath(app::LogFilePath()));
    }

private:
    testsupport::TempDir dir_;
};

inline std::string Utf8(const std::filesystem::path& path) { return text::PathToUtf8(path); }

// Text as Windows writes a Unicode INI file: UTF-16 little-endian after its byte-order mark.
inline std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

// A tImageMgr row for a sound image (id 1, INI file "win7") unless changed afterwards.
inline images::RowMap SoundImageRow(const std::wstring& name = L"win7") {
    return {{L"id", L"1"},           {L"name", name},          {L"filename", L"win7"}, {L"imagetype", L"2"},
            {L"size", L"40960"},     {L"memo", L""},           {L"updatetime", L"1514736000"},
            {L"userestorepointid", L"9"}};
}

inline images::RowMap RestorePointRow(const std::wstring& id, const std::wstring& fileName,
                                      const std::wstring& name = L"point", const std::wstring& updateTime = L"0") {
    return {{L"id", id}, {L"imageid", L"1"}, {L"filename", fileName}, {L"name", name}, {L"updatetime", updateTime}};
}

inline void WriteIni(const std::filesystem::path& file, int imageId, int restorePointCount) {
    testsupport::WriteFile(file, "[image]\r\nimageid=" + std::to_string(imageId) +
                                     "\r\nrespointnum=" + std::to_string(restorePointCount) + "\r\n");
}

}  // namespace imagetest

// The desktop-show row: how the clients of the default group show their computer name,
// built from the old options.
#include <fmt/format.h>

#include <utility>
#include <vector>

#include "datapaths/GameDBPath.h"
#include "log/Log.h"
#include "migration/TextRule.h"
#include "plan/Any.h"
#include "plan/Database.h"
#include "plan/GroupIds.h"
#include "plan/vxDatabaseProc.h"
#include "text/Ascii.h"

namespace plan {

// Reads every tOption row of the old game database, opened read-only, into a fresh option set.
std::shared_ptr<DBOptions> vxDatabaseProc::LoadOldOptions() const {
    auto options = std::make_shared<DBOptions>();
    sqlite::CppSQLite3DB db;
    OpenOldDatabase(db, oldLocation_->Game15Db());
    auto q = db.query("SELECT * FROM tOption;");
    // Column indexes are looked up only once a row exists; an empty table gives an empty option
    // set.
    if (!q.atEnd()) {
        const int valueColumn = q.columnIndex("value");
        const int nameColumn = q.columnIndex("name");
        for (; !q.atEnd(); q.next()) {
            std::string value = q.textOr(valueColumn, "");
            std::string name = q.textOr(nameColumn, "");
            // Rows without a name are dropped; a name repeated in another letter case keeps the
            // value of the first row read.
            if (!name.empty()) options->Insert(name, value);
        }
    }
    return options;
}

// Returns null, so that no row is written, when the old options are empty or when "sclouddesktop"
// or "sswcomname" is absent or 0; otherwise computer-name display is switched on.
std::shared_ptr<vxDatabaseProc::DesktopShowInfo> vxDatabaseProc::LoadDesktopShowInfo() const {
    auto options = LoadOldOptions();
    if (options->empty()) return nullptr;
    if (options->GetInt("sclouddesktop", 0) == 0 || options->GetInt("sswcomname", 0) == 0) return nullptr;

    auto info = std::make_shared<DesktopShowInfo>();
    info->comNameEnable = 1;
    info->namePrefix = options->GetString("scomnameprefix", "");
    info->nameSuffix = options->GetString("scomnamesurfix", "");
    info->fontName = options->GetString("scomnamefont", "'Microsoft YaHei'");
    info->digitOnly = options->GetInt("scomnamedigitonly", 0);
    info->fontSize = options->GetInt("scomnamefontsize", 0);
    // The colour is not read from "scomnamedigitonly": that switch is 0 or 1 and would paint
    // every name black. It is read from "scomnamefontcolor", named like the other font
    // options; old data without it keeps the white default.
    info->fontColor = options->GetInt("scomnamefontcolor", 0xFFFFFF);

    // "1|0|1" sets bold 1, italic 0 and underline 1; empty pieces count, so "1||1" gives 1, 0, 1,
    // and any other piece count, such as "1|0" or an empty option, leaves the three fields as
    // DesktopShowInfo initializes them.
    std::vector<int> shape;
    const std::string shapeText = options->GetString("scomnamefontshape", "");
    for (size_t begin = 0; !shapeText.empty() && begin <= shapeText.size();) {
        size_t end = shapeText.find('|', begin);
        if (end == std::string::npos) end = shapeText.size();
        shape.push_back(LeadingInt(shapeText.substr(begin, end - begin).c_str()));
        begin = end + 1;
    }
    if (shape.size() == 3) {
        info->fontBold = shape[0];
        info->fontItalic = shape[1];
        info->fontUnderline = shape[2];
    }

    info->comIpEnable = options->GetInt("sswcomip", 0);
    return info;
}

// Returns 0 without touching the new database when the old options give no desktop-show info;
// otherwise one REPLACE into tGroupConfigInfo, returning its change count.
std::uint32_t vxDatabaseProc::WriteDesktopShow() const {
    auto info = LoadDesktopShowInfo();
    if (!info) return 0;
    // The top byte is forced to 0xFF: white 0xFFFFFF becomes the bit pattern 0xFFFFFFFF, which is
    // -1 as an int, and 0x123456 becomes 0xFF123456.
    const int color = static_cast<int>(static_cast<std::uint32_t>(info->fontColor) | 0xFF000000u);

    // Column names are the new database's own, misspellings included.
    const std::vector<std::pair<const char*, util::Any>> row = {
        {"groupid", kDefaultGroupId},
        {"netbar_name", ""},
        {"netbar_fonttype", info->fontName},
        {"netbar_fontsize", info->fontSize},
        {"netbar_fontblod", info->fontBold},
        {"netbar_fontitalics", info->fontItalic},
        {"netbar_fontunderline", info->fontUnderline},
        {"netbar_fontcolor", color},
        {"comname_enable", info->comNameEnable},
        {"comname_prefixname", info->namePrefix},
        {"conname_suffixname", info->nameSuffix},
        {"comname_dispdigital", info->digitOnly},
        {"comname_fonttype", info->fontName},
        {"comname_fontsize", info->fontSize},
        {"comname_fontblod", info->fontBold},
        {"comname_fontitalics", info->fontItalic},
        {"comname_fontunderline", info->fontUnderline},
        {"comname_fontcolor", color},
        {"comip_prefix", ""},
        {"comip_enable", info->comIpEnable},
        {"comip_fonttype", info->fontName},
        {"comip_fontsize", info->fontSize},
        {"comip_fontbold", info->fontBold},
        {"comip_fontitalics", info->fontItalic},
        {"comip_fontunderline", info->fontUnderline},
        {"comip_fontcolor", color},
    };

    // Builds "groupid,netbar_name,..." and one "?" per row entry in the same order, so parameter n
    // below binds the value of column n; row is never empty, so there is always a trailing comma
    // to drop.
    std::string columns;
    std::string placeholders;
    for (const auto& [column, value] : row) {
        columns.append(columns.empty() ? "" : ",").append(column);
        placeholders += "?,";
    }
    placeholders.pop_back();

    sqlite::CppSQLite3DB db;
    OpenDatabase(db, newLocation_->VxServiceDb());
    // A group row the new table already holds under another letter case of the id is
    // replaced under that spelling, not doubled.
    std::string groupId = kDefaultGroupId;
    {
        // Compares ignoring ASCII letter case; with no match the constant spelling is kept.
        auto groups = db.query("SELECT groupid FROM tGroupConfigInfo");
        for (; !groups.atEnd(); groups.next()) {
            const char* id = groups.textOr(0, "");
            if (text::EqualsIgnoringAsciiCase(id, kDefaultGroupId)) {
                groupId = id;
                break;
            }
        }
    }
    auto statement = db.prepare(fmt::format("REPLACE INTO tGroupConfigInfo ({}) VALUES ({});", columns, placeholders).c_str());
    int parameter = 1;
    // The texts taken from old options are bound as UTF-8 (old text may be code page 936).
    migration::TextRule rule("tOption (desktop show)");
    for (const auto& [column, value] : row) {
        // The groupid test comes before the const char* case, so the spelling found in
        // tGroupConfigInfo is bound rather than the constant held in row; other plain texts are
        // bound as they are, and std::string values pass through the text rule first.
        if (value.Is<int>()) statement.bind(parameter, value.As<int>());
        else if (std::string_view(column) == "groupid") statement.bind(parameter, groupId.c_str());
        else if (value.Is<const char*>()) statement.bind(parameter, value.As<const char*>());
        else if (value.Is<std::string>()) statement.bind(parameter, rule.ApplyCopy(value.As<std::string>(), column).c_str());
        else throw util::AnyCastError(fmt::format("unknown value data type of {}", column));
        ++parameter;
    }
    // The statement is finished before the kept texts are logged and the change count returned.
    const int changed = statement.execute();
    statement.finish();
    rule.LogKept();
    return static_cast<std::uint32_t>(changed);
}

}  // namespace plan

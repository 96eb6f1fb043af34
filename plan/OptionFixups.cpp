// Old options that the 2018 version keeps in other forms: client pnp bits, the console
// password rule and the load mode of config.ini.
#include <fmt/format.h>

#include "datapaths/GameDBPath.h"
#include "images/IniFile.h"
#include "plan/Database.h"
#include "plan/vxDatabaseProc.h"
#include "sqlite/CppSQLite3Exception.h"

namespace plan {

// Option names compare ignoring case everywhere else in the conversion, so these lookups do
// too; the key is bound, never written into the SQL text.
std::int32_t vxDatabaseProc::ReadOldOption(const std::string& key) const {
    sqlite::CppSQLite3DB db;
    OpenOldDatabase(db, oldLocation_->Game15Db());
    auto statement = db.prepare("SELECT value FROM tOption WHERE name=? COLLATE NOCASE;");
    statement.bind(1, key.c_str());
    auto q = statement.query();
    if (q.atEnd() || q.columnCount() < 1)
        throw sqlite::CppSQLite3Exception(sqlite::CPPSQLITE_ERROR, "Invalid scalar query");
    return LeadingInt(q.text(0));
}

std::uint32_t vxDatabaseProc::SetPnpOptionBit(std::uint32_t bit, bool set) const {
    const std::string sql =
        set ? fmt::format("UPDATE tPcBaseInfo SET [pnpoption]=([pnpoption] {} {});", "|", bit)
            : fmt::format("UPDATE tPcBaseInfo SET [pnpoption]=([pnpoption] {} {});", "&",
                          static_cast<std::int32_t>(~bit));
    sqlite::CppSQLite3DB db;
    OpenDatabase(db, newLocation_->VxDisklessDb());
    return static_cast<std::uint32_t>(db.exec(sql.c_str()));
}

std::uint32_t vxDatabaseProc::ClearConsolePassword() const {
    sqlite::CppSQLite3DB db;
    OpenDatabase(db, newLocation_->VxServiceDb());
    {
        auto q = db.query("SELECT value FROM tOption WHERE name='meablelogin' COLLATE NOCASE;");
        if (q.atEnd()) return 0;
        if (q.intOr(0, 0) != 0) return 0;
    }
    return static_cast<std::uint32_t>(
        db.exec("UPDATE tOption SET value='' WHERE name='kconsoleloginpassword' COLLATE NOCASE;"));
}

std::uint32_t vxDatabaseProc::ConvertLoadMode() const {
    const std::int32_t mode =
        images::IniFile(oldLocation_->ConfigIni()).GetSection(L"vdisk")->ReadInt(L"enableloadmode", -1);
    if (mode == -1) return 0;
    return images::IniFile(newLocation_->ConfigIni()).GetSection(L"kdiskless")->WriteInt(L"enableloadmode", mode) ? 1
                                                                                                                 : 0;
}

}  // namespace plan

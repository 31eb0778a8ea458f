#include "launcher/data_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/text/codepage.h"

namespace {

constexpr const char* kCommandFile = "httpcmd.db3";

StartupStep Failed(const std::string& what, const std::string& why) { return {false, what + "：" + why}; }

// The system's own reason, in the locale's character set, made UTF-8 like our texts.
std::string Reason(int error) { return ConvertCodePage(CP_ACP, CP_UTF8, std::strerror(error)); }

std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// The schema goes into a private file beside the target, which takes the target's name only
// once it holds the table: a half-made file never sits where the program looks.
StartupStep BuildInScratchFile(const std::string& scratch, const std::string& schema)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(scratch.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* message = nullptr;
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &message);
    std::string why = message ? message : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_free(message);
    int closed = sqlite3_close(db);
    if (rc != SQLITE_OK) return Failed("无法在指令文件中建表 " + scratch, why);
    if (closed != SQLITE_OK) return Failed("无法写完指令文件 " + scratch, sqlite3_errstr(closed));
    return {};
}

}  // namespace

std::string TolmiraDataDirectory()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/tolmira";
    std::string home = HomeDirectory();
    if (home.empty()) return "";
    return home + "/.local/share/tolmira";
}

StartupStep MakeDirectories(const std::string& directory)
{
    for (size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        std::string part = directory.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Failed("无法创建目录 " + part, Reason(errno));
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0) return Failed("无法进入目录 " + directory, Reason(errno));
    if (!S_ISDIR(info.st_mode)) return Failed("无法进入目录 " + directory, "它不是目录");
    return {};
}

StartupStep ProvisionCommandFile(const std::string& directory, const std::string& schemaPath)
{
    std::string target = directory + "/" + kCommandFile;
    struct stat info {};
    bool missing = lstat(target.c_str(), &info) != 0;
    if (missing && errno != ENOENT) return Failed("无法查看指令文件 " + target, Reason(errno));
    if (!missing && (!S_ISREG(info.st_mode) || info.st_size > 0)) return {};  // holds something: not ours to touch

    std::ifstream in(schemaPath, std::ios::binary);
    std::ostringstream schema;
    if (!(in && schema << in.rdbuf())) return Failed("无法读取表结构文件 " + schemaPath, Reason(errno ? errno : ENOENT));

    std::string scratch = directory + "/.httpcmd.db3.XXXXXX";
    int fd = mkstemp(scratch.data());
    if (fd < 0) return Failed("无法在目录中创建文件 " + directory, Reason(errno));
    close(fd);
    StartupStep built = BuildInScratchFile(scratch, schema.str());
    if (built.ok) {
        // A missing file is made with link, which never replaces one that appeared meanwhile;
        // an empty one, also one that appeared meanwhile, is replaced only while still empty.
        int rc = missing ? link(scratch.c_str(), target.c_str()) : -1;
        if (rc != 0 && (!missing || errno == EEXIST)) {
            rc = 0;
            if (lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
                rc = rename(scratch.c_str(), target.c_str());
        }
        if (rc != 0) built = Failed("无法创建指令文件 " + target, Reason(errno));
    }
    unlink(scratch.c_str());
    return built;
}

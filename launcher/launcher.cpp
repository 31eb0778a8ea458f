// The installed `tolmira`: runs the program in the user's data directory, with the command
// file made there on first start. The program itself only ever opens ./httpcmd.db3 and never
// makes its table, so the launcher gives it a directory where Save works from the start.
// It starts no window system unless it has to say why it cannot go on: the program it hands
// over to starts its own.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "launcher/data_directory.h"
#include "platform/framework/message_box.h"
#include "platform/text/codepage.h"

namespace {

// The program and the schema lie at paths relative to this launcher's directory, set by the
// build from the install layout, so that an installed tree can be moved as a whole.
std::string InstalledFile(const char* relative)
{
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return relative;
    std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.find_last_of('/') + 1) + relative;
}

StartupStep PrepareDataDirectory()
{
    std::string directory = TolmiraDataDirectory();
    if (directory.empty()) return {false, "找不到用户的主目录，无法确定数据目录"};
    StartupStep step = MakeDirectories(directory);
    if (!step.ok) return step;
    step = ProvisionCommandFile(directory, InstalledFile(TOLMIRA_SCHEMA_FROM_BINDIR));
    if (!step.ok) return step;
    if (chdir(directory.c_str()) != 0) return {false, "无法进入目录 " + directory + "：" + ConvertCodePage(CP_ACP, CP_UTF8, std::strerror(errno))};
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    StartupStep step = PrepareDataDirectory();
    if (step.ok) {
        std::string program = InstalledFile(TOLMIRA_PROGRAM_FROM_BINDIR);
        char* programArgv[] = {program.data(), nullptr};
        execv(program.c_str(), programArgv);
        step = {false, "无法启动 " + program + "：" + ConvertCodePage(CP_ACP, CP_UTF8, std::strerror(errno))};
    }
    ShowMessageBoxWithoutWindows(&argc, &argv, LocalText(step.error).c_str(), MB_ICONERROR);
    return 1;
}

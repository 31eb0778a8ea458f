/*
 * Maps a StoreResult's primary SQLite code to a Chinese reason, then adds SQLite's own message
 * when present.
 */
#include "commands/store_failure.h"

#include <string_view>

#include <sqlite3.h>

#include "commands/database.h"

namespace {

std::string WhatWentWrong(const StoreResult& result)
{
    // Masking with 0xFF strips the extended part, so each read-only or I/O variant falls on its
    // base case.
    switch (result.code & 0xFF) {
    case SQLITE_ERROR:
        // A missing table gets its own reason; other plain errors share the generic one.
        if (std::string_view(result.message).starts_with("no such table"))
            return "指令库文件 httpcmd.db3 中没有 cmd 表，本程序不会自己建表";
        return "指令库出错";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        // kBusyTimeoutMs of 3000 shows as 3 seconds.
        return "指令库文件被其他程序锁定，等待 " + std::to_string(kBusyTimeoutMs / 1000) + " 秒后仍未解锁";
    case SQLITE_READONLY: return "指令库文件或它所在的目录是只读的，无法写入";
    case SQLITE_FULL: return "磁盘已满，无法写入指令库文件";
    case SQLITE_CANTOPEN: return "无法打开指令库文件 httpcmd.db3";
    case SQLITE_NOTADB: return "httpcmd.db3 不是 SQLite 数据库文件";
    case SQLITE_CORRUPT: return "指令库文件已损坏";
    case SQLITE_IOERR: return "读写指令库文件时发生输入输出错误";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "没有访问指令库文件的权限";
    case SQLITE_CONSTRAINT: return "指令库的表拒绝了这条记录（违反约束）";
    case SQLITE_NOMEM: return "内存不足";
    default: return "指令库出错";
    }
}

}  // namespace

std::string StoreFailureReason(const StoreResult& result)
{
    std::string reason = WhatWentWrong(result);
    if (!result.message.empty()) reason += "（SQLite：" + result.message + "）";
    return reason;
}

#pragma once
// The lenient message read keeps the sender records it read last (the fields it reads, never the
// rest of a record), within these bounds; see MsgModel::fromJson.

#include <QtCore/QtGlobal>

namespace msg_model_detail {

inline constexpr qsizetype kMaxSenderCacheRecords = 2048;
inline constexpr qsizetype kMaxSenderCacheBytes = 4 * 1024 * 1024;

struct SenderCacheUse {
    qsizetype records = 0;
    qsizetype bytes = 0;       // about how much memory the kept records take
};
// What this thread's cache holds now.
SenderCacheUse senderCacheUse();

} // namespace msg_model_detail

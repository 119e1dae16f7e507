#pragma once
// The look of the lobby from the server: the app info and the enter icons.
//
// Each operation's failure side carries the fetch's exception (its message, e.g. "error in
// request"). An answer that does not have the expected shape, also one without "data", is not
// a failure side: the future finishes with a GlobalReadError exception instead (catch it with
// onFailed); callers that do not catch it simply get no result.

#include "core/functions/result.h"
#include "core/general_info/remote_enter_icon_data.h"
#include "features/welcome/remote_app_info_data.h"

#include <QtCore/QFuture>
#include <QtCore/QList>

class GlobalRepository {
public:
    virtual ~GlobalRepository() = default;
    virtual QFuture<Result<RemoteAppInfoData>> getAppInfo() = 0;
    virtual QFuture<Result<QList<RemoteEnterIconData>>> getEnterIcons() = 0;
};

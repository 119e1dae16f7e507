#pragma once
// The lobby's REST calls: the room list and the terms text.

#include "features/home/data/models/country.h"

#include "core/functions/result.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace lobby {

class RoomApiFetcher {
public:
    virtual ~RoomApiFetcher() = default;

    // GET of the address: the body when the status is 200, else the failure "error in request".
    virtual QFuture<Result<QByteArray>> fetchUrl(const QUrl& address) = 0;
    // "/room/all": the groups of the answer, which must have "data" and read strictly.
    virtual QFuture<Result<QList<CountryPtr>>> getGroups() = 0;
    // "/pages/terms": the answer's "data" in text form ("null" when it has none).
    virtual QFuture<Result<QString>> getTerms() = 0;
};

} // namespace lobby

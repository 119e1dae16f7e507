#pragma once
// The lobby's repository: the groups of rooms and the terms text, each a failure text or the value.

#include "features/home/data/models/country.h"

#include "core/functions/result.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QString>

namespace lobby {

class RoomRepo {
public:
    virtual ~RoomRepo() = default;
    virtual QFuture<Result<QList<CountryPtr>>> getCountries() = 0;
    virtual QFuture<Result<QString>> getTerms() = 0;
};

} // namespace lobby

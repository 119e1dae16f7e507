#pragma once
// The two look calls of the lobby ("/global/app-info", "/global/enter-icons"). No request carries a
// token or any other header: they need no login.
//
// The futures fail in one of two ways. A GlobalFetchException is the call's failure (a status other
// than 200, no answer, a body that is not JSON); the repository turns it into its failure side. A
// GlobalReadError is an answer that is JSON but not of the expected shape; the repository lets it
// through as the future's exception, so each caller decides how far it goes.

#include "features/welcome/remote_app_info_data.h"
#include "features/welcome/remote_enter_icon.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <stdexcept>

class GlobalFetchException : public std::runtime_error {
public:
    explicit GlobalFetchException(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

class GlobalReadError : public std::runtime_error {
public:
    explicit GlobalReadError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

class GlobalFetcher {
public:
    virtual ~GlobalFetcher() = default;

    // GET of the address; the body when the status is 200, otherwise GlobalFetchException
    // "error in request" (or the transport's error text when no answer came).
    virtual QFuture<QString> fetchUrl(const QString& address) = 0;
    // The REST base + "/global/app-info", decoded.
    virtual QFuture<RemoteAppInfo> getAppInfo() = 0;
    // The REST base + "/global/enter-icons", decoded.
    virtual QFuture<RemoteEnterIcon> getEnterIcons() = 0;
};

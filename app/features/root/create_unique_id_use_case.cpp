#include "create_unique_id_use_case.h"

#include "core/functions/console.h"

#include <QtCore/QUuid>

namespace {

const QString KeyUuid = QStringLiteral("uuid");

Result<QString> failedWith(const QString& error)
{
    consolePrint(QStringLiteral("Error getting UUID: ") + error);
    return Result<QString>::failure(error);
}

QFuture<Result<QString>> readOrCreate(std::shared_ptr<LocalKeyValueDB> db)
{
    return db->getValue(KeyUuid)
        .then([db](const Result<QString>& read) -> QFuture<Result<QString>> {
            if (read.isFailure())
                return QtFuture::makeReadyFuture(failedWith(read.error()));
            if (!read.value().isEmpty())
                return QtFuture::makeReadyFuture(read);
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            return db->storeData({{KeyUuid, id}}).then([id](const VoidResult& write) {
                return write.isSuccess() ? Result<QString>::success(id) : failedWith(write.error());
            });
        })
        .unwrap();
}

} // namespace

CreateUniqueIDUseCase::CreateUniqueIDUseCase(std::shared_ptr<LocalKeyValueDB> db) : m_db(std::move(db)) {}

QFuture<Result<QString>> CreateUniqueIDUseCase::getOrCreateUUID()
{
    // Two overlapping first-run calls would otherwise both find no identifier and store two
    // different ones. Each call starts after the previous one finished (UI thread only).
    static QFuture<Result<QString>> previous; // a default future counts as finished
    QFuture<Result<QString>> next;
    if (!previous.isFinished())
        next = previous.then([db = m_db](const Result<QString>&) { return readOrCreate(db); }).unwrap();
    else
        next = readOrCreate(m_db);
    previous = next;
    return next;
}

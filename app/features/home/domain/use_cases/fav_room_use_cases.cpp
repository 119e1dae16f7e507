/*
 * Reads, tests and toggles favourite rooms in the local database. The use cases go through
 * withDatabase, which opens the database, passes a failed opening on as the result and otherwise
 * starts the dao calls. Continuations have qApp as context, so they run in the application
 * object's thread and that object must exist.
 */
#include "features/home/domain/use_cases/fav_room_use_cases.h"

#include "core/database/app_database.h"
#include "core/database/app_database_builder.h"
#include "core/database/fav_room_dao.h"
#include "core/functions/console.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include <memory>

namespace lobby {

namespace {

using DatabasePtr = std::shared_ptr<AppDatabase>;

// Opens a database object of its own and runs work on it; work's future keeps the object alive.
template <typename T, typename Work>
QFuture<Result<T>> withDatabase(Work work)
{
    // The continuation itself returns a future; unwrap flattens the two layers, so callers wait
    // once for the opening and the work.
    return AppDatabaseFactory::databaseBuilder()
        .build()
        .then(qApp,
              [work = std::move(work)](const Result<DatabasePtr>& opened) {
                  if (opened.isFailure())
                      return QtFuture::makeReadyFuture(Result<T>::failure(opened.error()));
                  return work(opened.value());
              })
        .unwrap();
}

QString rowsText(const QList<FavRoom>& rows)
{
    QStringList parts;
    for (const FavRoom& row : rows) {
        parts.append(QStringLiteral("FavRoom{id: %1, roomId: %2, countryId: %3}")
                         .arg(row.id ? QString::number(*row.id) : QStringLiteral("null"), row.roomId, row.countryId));
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

QFuture<Result<QList<FavRoom>>> GetAllRoomInFavUseCase::operator()() const
{
    return withDatabase<QList<FavRoom>>([](const DatabasePtr& db) {
        // The body does not use db: the capture is there to hold the database object until the
        // rows are in.
        return db->favRoomDao().getFavRooms().then(qApp, [db](const Result<QList<FavRoom>>& rows) {
            if (rows.isSuccess())
                consolePrint(QStringLiteral("all FavRooms: ") + rowsText(rows.value()));
            return rows;
        });
    });
}

QFuture<Result<bool>> IsFavRoomHomeUseCase::operator()(const QString& roomId) const
{
    return withDatabase<bool>([roomId](const DatabasePtr& db) {
        return db->favRoomDao().getFavRoomById(roomId).then(qApp, [db](const Result<std::optional<FavRoom>>& row) {
            // A missing row is a success with false, not a failure.
            return row.map([](const std::optional<FavRoom>& found) { return found.has_value(); });
        });
    });
}

QFuture<Result<bool>> SetFavRoomUSeCase::operator()(const SetFavRoomModel& model) const
{
    return withDatabase<bool>([model](const DatabasePtr& db) {
        return db->favRoomDao()
            .getFavRoomById(model.roomId)
            .then(qApp,
                  [db, model](const Result<std::optional<FavRoom>>& row) {
                      if (row.isFailure())
                          return QtFuture::makeReadyFuture(Result<bool>::failure(row.error()));
                      // Fixed from the lookup and used twice, for the choice of write and for the
                      // answer: no row gives an insert and true, a found row a delete and false.
                      const bool add = !row.value().has_value();
                      QFuture<VoidResult> write = add
                          ? db->favRoomDao().insertFavRoom(FavRoom::optional(model.roomId, model.countryId))
                          : db->favRoomDao().deleteFavRoom(model.roomId);
                      // The answer waits for the write, so a failed insert or delete comes out as
                      // a failure and not as the intended state.
                      return write.then(qApp, [db, add](const VoidResult& done) {
                          return done.map([add](const Unit&) { return add; });
                      });
                  })
            .unwrap();
    });
}

} // namespace lobby

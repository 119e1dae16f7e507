/*
 * Turns the two fetch events into a loading state, a repository call and then a success or failure
 * state. Both go through one template, which differs only in the state types and in how the value
 * is stored. A Result is held back by a timer before it is acted on, whereas an exception is
 * reported without that wait.
 */
#include "features/welcome/splash_bloc.h"

#include "features/welcome/app_look.h"

#include "core/functions/console.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <exception>

SplashBloc::SplashBloc(std::shared_ptr<GlobalRepository> repository, SplashTimings timings, QObject* parent)
    : Bloc(SplashInitial{}, parent)
    , m_repository(std::move(repository))
    , m_timings(timings)
{
    on<GetAppInfo>([this](const GetAppInfo&) {
        // Emitted before the repository is called, so Loading precedes any outcome of this
        // request.
        emitState(GetAppInfoLoading{});
        fetch<RemoteAppInfoData, GetAppInfoSuccess, GetAppInfoFailure>(QStringLiteral("GetAppInfo"),
            m_repository->getAppInfo(), [](const RemoteAppInfoData& info) { AppLook::setAppInfo(info); });
    });
    on<GetEnterIcons>([this](const GetEnterIcons&) {
        emitState(GetEnterIconsLoading{});
        fetch<QList<RemoteEnterIconData>, GetEnterIconsSuccess, GEtEnterIconsFailure>(QStringLiteral("GetEnterIcons"),
            m_repository->getEnterIcons(),
            [](const QList<RemoteEnterIconData>& icons) { AppLook::setEnterIcons(icons); });
    });
}

template <typename Value, typename Success, typename Failure>
void SplashBloc::fetch(const QString& name, QFuture<Result<Value>> answer, std::function<void(const Value&)> keep)
{
    // The lambdas can outlive this object, so they hold a guarded pointer that turns null when it
    // is destroyed.
    const QPointer<SplashBloc> self(this);
    answer
        .then(this,
            [self, name, keep](const Result<Value>& result) {
                // The answer is held whatever it is; the holder may be gone by then.
                QTimer::singleShot(self->m_timings.hold, self.data(), [self, name, keep, result] {
                    if (result.isSuccess()) {
                        consoleDebug(QStringLiteral("✅ %1 success").arg(name));
                        // Value and count are updated before the state goes out, because
                        // SplashViewModel reads both AppLook and successCount() while reacting to
                        // it.
                        keep(result.value());
                        ++self->m_successes;
                        self->emitState(Success{});
                    } else {
                        consolePrint(QStringLiteral("❌ %1 error: %2").arg(name, result.error()));
                        self->emitState(Failure{});
                    }
                });
            })
        .onFailed(this,
            [self, name](const std::exception& e) {
                // Takes exceptions the repository leaves in the future, such as an answer of the
                // wrong shape. The screen sees the same failure state as for a failed request;
                // only the console text differs.
                consolePrint(QStringLiteral("❌ %1 exception: %2").arg(name, QString::fromUtf8(e.what())));
                if (self)
                    self->emitState(Failure{});
            })
        .onFailed(this, [self, name] {
            // Reached only by exceptions not derived from std::exception; without it the splash
            // would stay in its loading state.
            consolePrint(QStringLiteral("❌ %1 exception: unknown error").arg(name));
            if (self)
                self->emitState(Failure{});
        });
}

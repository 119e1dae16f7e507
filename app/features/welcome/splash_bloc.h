#pragma once
// The splash's state holder, one for the run: fetches the enter icons and the app info, keeps each
// success in AppLook and counts the successes. Each answer is held for a moment before its state
// is shown, so the splash images stay visible.

#include "features/welcome/global_repository.h"
#include "features/welcome/splash_event.h"
#include "features/welcome/splash_state.h"

#include "bloc.h"

#include <chrono>
#include <memory>

struct SplashTimings {
    // Between an answer and its state.
    std::chrono::milliseconds hold{1000};
    // The splash's own waits: after the app info, before asking the language; after the
    // agreement answer, before opening the home window.
    std::chrono::milliseconds pause{2000};
};

class SplashBloc : public Bloc<SplashEvent, SplashState> {
public:
    explicit SplashBloc(
        std::shared_ptr<GlobalRepository> repository, SplashTimings timings = {}, QObject* parent = nullptr);

    // Successful fetches so far (icons and app info alike); never lowered.
    int successCount() const { return m_successes; }
    const SplashTimings& timings() const { return m_timings; }

private:
    template <typename Value, typename Success, typename Failure>
    void fetch(const QString& name, QFuture<Result<Value>> answer, std::function<void(const Value&)> keep);

    std::shared_ptr<GlobalRepository> m_repository;
    SplashTimings m_timings;
    int m_successes = 0;
};

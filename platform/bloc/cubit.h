#pragma once
// Method-driven state holder: public methods change the state directly through emitState().

#include "bloc_base.h"

#include <utility>

template <typename State>
class Cubit : public BlocBase {
public:
    explicit Cubit(State initial, QObject* parent = nullptr) : BlocBase(parent), m_state(std::move(initial)) {}

    const State& state() const { return m_state; }

protected:
    void emitState(State state)
    {
        if (isClosed())
            return;
        m_state = std::move(state);
        emit stateChanged();
    }

private:
    State m_state;
};

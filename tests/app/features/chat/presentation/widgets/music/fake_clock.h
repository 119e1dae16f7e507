#pragma once
// A clock whose one-shot timers run only when the test moves time on.

#include <QtCore/QtGlobal>

#include <algorithm>
#include <functional>
#include <vector>

class FakeClock {
public:
    qint64 nowMs = 1'700'000'000'000;

    void after(int ms, std::function<void()> fn) { m_timers.push_back({nowMs + ms, m_seq++, std::move(fn)}); }
    std::function<void(int, std::function<void()>)> scheduler()
    {
        return [this](int ms, std::function<void()> fn) { after(ms, std::move(fn)); };
    }
    // Runs every timer due within ms, in time order, the ones they start included.
    void advance(qint64 ms)
    {
        const qint64 end = nowMs + ms;
        for (;;) {
            auto it = std::min_element(m_timers.begin(), m_timers.end(), [](const Timer& a, const Timer& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            if (it == m_timers.end() || it->due > end)
                break;
            Timer t = std::move(*it);
            m_timers.erase(it);
            nowMs = t.due;
            t.fn();
        }
        nowMs = end;
    }
    int pending() const { return int(m_timers.size()); }

private:
    struct Timer {
        qint64 due;
        int seq;
        std::function<void()> fn;
    };
    std::vector<Timer> m_timers;
    int m_seq = 0;
};

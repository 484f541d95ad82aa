#pragma once

#include "engine/results/Scan.h"

#include <functional>
#include <utility>

// An observer that runs a test's function each time the walk pumps, to act in the middle of it.
class PumpWith : public ScanProgress {
public:
    explicit PumpWith(std::function<void()> onPump) : m_onPump(std::move(onPump)) {}
    void pump() override { m_onPump(); }

private:
    std::function<void()> m_onPump;
};

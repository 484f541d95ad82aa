#pragma once

// How long a test waits for something that happens on another thread, in another process or
// after a timer, before it calls it a failure. Generous: the suite runs with sanitizers on cores
// that other builds share, and a passing wait ends as soon as its condition holds.
constexpr int PatienceMs = 120000;

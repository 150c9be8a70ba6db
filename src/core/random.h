// Random numbers from one Mersenne Twister per thread, seeded once from the system's random device.
// Not for keys or identifiers: those come from the cryptographic source.
#pragma once

#include <cstdint>
#include <random>

namespace stdext {

// The calling thread's engine, for callers with their own distributions.
std::mt19937& randomEngine();

// Uniform in [min(a, b), max(a, b)], both bounds included, without modulo bias.
int32_t random_range(int32_t a, int32_t b);
// Uniform between the smaller and the larger bound.
float random_range(float a, float b);

} // namespace stdext

#pragma once

#include <cstdint>
#include <random>

namespace nimbrel {

// The random draws of an effect. Tests seed it to repeat a run; the program draws its seed
// from the system's entropy.
class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed) : _engine(seed) {}
    static RandomSource unseeded() { return RandomSource(std::random_device{}()); }

    // A uniform integer between a and b, both included.
    int uniform_int(int a, int b) { return std::uniform_int_distribution<int>(a, b)(_engine); }
    // A uniform real number between a and b.
    double uniform_real(double a, double b)
    {
        return std::uniform_real_distribution<double>(a, b)(_engine);
    }
    // -1 or +1 with equal chance.
    int sign() { return uniform_int(0, 1) == 0 ? -1 : 1; }

private:
    std::mt19937_64 _engine;
};

}  // namespace nimbrel

#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>

namespace orvella::bench {

// SplitMix64: every generated value is a pure function of (seed, keys), so any student's id or name
// can be recomputed without replaying the generator.
class SeededHash {
public:
    explicit SeededHash(std::uint64_t state) : m_state(state) {}

    static std::uint64_t mix(std::uint64_t x)
    {
        x += 0x9E3779B97F4A7C15ULL;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    }

    static std::uint64_t of(std::uint64_t seed, std::initializer_list<std::uint64_t> keys)
    {
        std::uint64_t h = mix(seed);
        for (const std::uint64_t k : keys)
            h = mix(h ^ k);
        return h;
    }

    std::uint64_t next() { return mix(m_state++); }
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }

    // Characters drawn from `alphabet` (ASCII).
    QString text(int length, QLatin1StringView alphabet)
    {
        QString out(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            out[i] = alphabet.at(below(static_cast<int>(alphabet.size())));
        return out;
    }

private:
    std::uint64_t m_state;
};

} // namespace orvella::bench

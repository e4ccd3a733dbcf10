#pragma once

// A public member that anyone may read and only `Owner` may write. A few readings of the DSP
// objects are still read as plain members by code outside dsp/; this keeps those reads compiling
// while every write goes through the owner's own operations. New code reads the owner's getters.
template <typename T, typename Owner>
class ReadOnly
{
public:
    constexpr ReadOnly(const T& v) : value(v) {}
    ReadOnly(const ReadOnly&) = default;

    constexpr operator const T&() const { return value; }

    // Printing (failure messages, logs) through whatever stream prints the value itself.
    template <typename Stream>
        requires requires(Stream& s, const T& v) { s << v; }
    friend decltype(auto) operator<<(Stream& s, const ReadOnly& r)
    {
        return s << r.value;
    }

private:
    friend Owner;
    ReadOnly& operator=(const ReadOnly&) = default;
    ReadOnly& operator=(const T& v)
    {
        value = v;
        return *this;
    }

    T value;
};

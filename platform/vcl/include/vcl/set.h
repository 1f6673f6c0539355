// A small set of enumeration members, as the class library's property sets.
#pragma once

#include <cstdint>
#include <initializer_list>

// Each member is one bit of a 32-bit mask: a set of the members with values 0 and 1 is stored as
// 3.
template <class E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> members) {
    for (E m : members) fBits |= Bit(m);
  }

  constexpr bool Contains(E member) const { return (fBits & Bit(member)) != 0; }
  constexpr bool Empty() const { return fBits == 0; }
  constexpr void Include(E member) { fBits |= Bit(member); }
  constexpr void Exclude(E member) { fBits &= ~Bit(member); }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  // Members need values from 0 to 31; a larger one would make the shift undefined.
  static constexpr uint32_t Bit(E member) { return 1u << static_cast<uint32_t>(member); }
  uint32_t fBits = 0;
};

/*
 * Repairs a block in place by the classic chain: syndromes, Berlekamp-Massey for the error
 * locator, Chien search for the positions, Forney for the values, then the syndromes again as
 * proof. All arithmetic goes through one shared log and antilog table. A result of -1 can come
 * after bytes were already changed, so a caller that needs the received block must keep a copy.
 */
#include "engine/qr/ReedSolomon.h"

#include <array>
#include <vector>

namespace engine::qr {

namespace {

struct Field {
  // The powers are stored twice over so that Mul and Div can index with a plain sum of logs: at
  // most 254 + 254 = 508 for Mul and 254 + 255 = 509 for Div.
  std::array<uint8_t, 512> exp{};
  std::array<int, 256> log{};
  Field() {
    int x = 1;
    for (int i = 0; i < 255; ++i) {
      exp[static_cast<size_t>(i)] = static_cast<uint8_t>(x);
      log[static_cast<size_t>(x)] = i;
      x <<= 1;
      // Reduces back to eight bits: 0x80 doubles to 0x100, which becomes 0x1D.
      if (x & 0x100) x ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i) exp[static_cast<size_t>(i)] = exp[static_cast<size_t>(i - 255)];
    // Zero has no logarithm; this entry is a filler, and Mul and Div test for zero before they
    // look it up.
    log[0] = 0;
  }
  uint8_t Mul(uint8_t a, uint8_t b) const {
    if (a == 0 || b == 0) return 0;
    return exp[static_cast<size_t>(log[a] + log[b])];
  }
  uint8_t Div(uint8_t a, uint8_t b) const {  // b != 0
    if (a == 0) return 0;
    return exp[static_cast<size_t>(log[a] + 255 - log[b])];
  }
  // The double remainder brings negative exponents into 0..254, so -1 becomes 254, the inverse of
  // a.
  uint8_t Pow(int e) const { return exp[static_cast<size_t>(((e % 255) + 255) % 255)]; }
};

const Field& GF() {
  static const Field f;
  return f;
}

// Polynomials are stored lowest degree first.
uint8_t Eval(const std::vector<uint8_t>& p, uint8_t x) {
  const Field& f = GF();
  uint8_t r = 0;
  // Horner's rule from the highest coefficient down; an empty polynomial gives 0.
  for (size_t i = p.size(); i-- > 0;) r = static_cast<uint8_t>(f.Mul(r, x) ^ p[i]);
  return r;
}

}  // namespace

int ReedSolomonCorrect(std::span<uint8_t> block, int eccCount) {
  const Field& f = GF();
  const int n = static_cast<int>(block.size());
  // Beyond 255 codewords the powers of a repeat, and two positions would share one locator.
  if (eccCount <= 0 || n <= eccCount || n > 255) return -1;
  // Syndromes S_i = r(a^i); byte k is the coefficient of x^(n-1-k).
  std::vector<uint8_t> s(static_cast<size_t>(eccCount));
  bool clean = true;
  for (int i = 0; i < eccCount; ++i) {
    uint8_t x = f.Pow(i), r = 0;
    for (int k = 0; k < n; ++k) r = static_cast<uint8_t>(f.Mul(r, x) ^ block[static_cast<size_t>(k)]);
    s[static_cast<size_t>(i)] = r;
    if (r) clean = false;
  }
  if (clean) return 0;

  // Berlekamp-Massey: the error locator lambda.
  std::vector<uint8_t> lambda{1}, prev{1};
  // l is the number of errors assumed so far, m the steps since it last grew, and b the
  // discrepancy at that growth.
  int l = 0, m = 1;
  uint8_t b = 1;
  for (int i = 0; i < eccCount; ++i) {
    uint8_t d = s[static_cast<size_t>(i)];
    for (int j = 1; j <= l && j < static_cast<int>(lambda.size()); ++j)
      d ^= f.Mul(lambda[static_cast<size_t>(j)], s[static_cast<size_t>(i - j)]);
    if (d == 0) {
      ++m;
      continue;
    }
    // The copy is taken before the update because prev must become the old lambda when l grows.
    std::vector<uint8_t> t = lambda;
    uint8_t coef = f.Div(d, b);
    if (lambda.size() < prev.size() + static_cast<size_t>(m)) lambda.resize(prev.size() + static_cast<size_t>(m), 0);
    for (size_t j = 0; j < prev.size(); ++j) lambda[j + static_cast<size_t>(m)] ^= f.Mul(coef, prev[j]);
    if (2 * l <= i) {
      l = i + 1 - l;
      prev = std::move(t);
      b = d;
      m = 1;
    } else {
      ++m;
    }
  }
  while (lambda.size() > 1 && lambda.back() == 0) lambda.pop_back();
  int errors = static_cast<int>(lambda.size()) - 1;
  // Each error costs two syndromes, so 10 correction codewords repair at most 5 errors. A degree
  // that differs from l also means the block is beyond repair.
  if (errors != l || errors == 0 || 2 * errors > eccCount) return -1;

  // Chien search: positions whose inverse locator is a root.
  std::vector<int> positions;
  for (int k = 0; k < n; ++k) {
    int power = n - 1 - k;  // X = a^power
    if (Eval(lambda, f.Pow(-power)) == 0) positions.push_back(k);
  }
  if (static_cast<int>(positions.size()) != errors) return -1;

  // Forney (first root a^0): e = X * omega(X^-1) / lambda'(X^-1), omega = S * lambda mod x^eccCount.
  std::vector<uint8_t> omega(static_cast<size_t>(eccCount), 0);
  for (int i = 0; i < eccCount; ++i)
    for (size_t j = 0; j < lambda.size() && static_cast<int>(j) <= i; ++j)
      omega[static_cast<size_t>(i)] ^= f.Mul(s[static_cast<size_t>(i) - j], lambda[j]);
  std::vector<uint8_t> deriv;
  // In this field the even terms of a derivative vanish. Starting at j = 1 moves each coefficient
  // one degree down.
  for (size_t j = 1; j < lambda.size(); ++j) deriv.push_back((j & 1) ? lambda[j] : 0);
  for (int k : positions) {
    int power = n - 1 - k;
    uint8_t xinv = f.Pow(-power);
    uint8_t den = Eval(deriv, xinv);
    if (den == 0) return -1;
    uint8_t e = f.Mul(f.Pow(power), f.Div(Eval(omega, xinv), den));
    block[static_cast<size_t>(k)] ^= e;
  }
  // A miscorrection leaves syndromes behind.
  for (int i = 0; i < eccCount; ++i) {
    uint8_t x = f.Pow(i), r = 0;
    for (int k = 0; k < n; ++k) r = static_cast<uint8_t>(f.Mul(r, x) ^ block[static_cast<size_t>(k)]);
    if (r) return -1;
  }
  return errors;
}

}  // namespace engine::qr

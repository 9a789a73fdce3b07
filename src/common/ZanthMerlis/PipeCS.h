#pragma once

#include <functional>
#include <utility>

namespace ZanthMerlis {

// Forward piping: Pipe(obj, func, p1, ...) is func(obj, p1, ...), so a value can flow through a chain of calls.
class PipeCS {
 public:
  template <class T, class F>
  static decltype(auto) Pipe(T&& obj, F&& func) {
    return std::invoke(std::forward<F>(func), std::forward<T>(obj));
  }
  template <class T, class F, class P1>
  static decltype(auto) Pipe(T&& obj, F&& func, P1&& p1) {
    return std::invoke(std::forward<F>(func), std::forward<T>(obj), std::forward<P1>(p1));
  }
  template <class T, class F, class P1, class P2>
  static decltype(auto) Pipe(T&& obj, F&& func, P1&& p1, P2&& p2) {
    return std::invoke(std::forward<F>(func), std::forward<T>(obj), std::forward<P1>(p1), std::forward<P2>(p2));
  }
  template <class T, class F, class P1, class P2, class P3>
  static decltype(auto) Pipe(T&& obj, F&& func, P1&& p1, P2&& p2, P3&& p3) {
    return std::invoke(std::forward<F>(func), std::forward<T>(obj), std::forward<P1>(p1), std::forward<P2>(p2),
                       std::forward<P3>(p3));
  }
};

}  // namespace ZanthMerlis

#pragma once
// Parsers behind one type: `Parser<T, S>` holds any parser yielding T
// under the user state S, and `Recursive<T, S>` is a parser that can refer
// to itself in its own definition. A recursive parser runs on a fresh
// stack segment when the stack runs low, so deep nesting cannot overflow
// it.

#include <memory>
#include <type_traits>
#include <utility>

#include "parsing/Core.h"
#include "parsing/Stack.h"

namespace parsing {

/// Any parser of T under the user state S, behind one type.
template <class T, class S>
class Parser : public ParserTag {
 public:
  using value_type = T;

  Parser() = default;
  template <IsParser P>
    requires(!std::is_same_v<std::remove_cvref_t<P>, Parser>)
  Parser(P&& p) : impl_(std::make_shared<Impl<std::remove_cvref_t<P>>>(std::forward<P>(p))) {
    static_assert(std::is_same_v<ValueOf<P>, T>, "the parser must yield T");
  }

  Reply<T> operator()(State<S>& st) const { return impl_->run(st); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual Reply<T> run(State<S>& st) const = 0;
  };
  template <class P>
  struct Impl final : Base {
    explicit Impl(P q) : p(std::move(q)) {}
    Reply<T> run(State<S>& st) const override { return p(st); }
    P p;
  };
  std::shared_ptr<const Base> impl_;
};

/// A parser defined after it is made, so that its definition can use it:
///   Recursive<Term, S> term;
///   term.define(... term.ref() ...);
/// `ref()` does not keep the definition alive (no cycle); the Recursive
/// value, or a copy of it, must.
template <class T, class S>
class Recursive : public ParserTag {
  struct Cell {
    Parser<T, S> def;
  };

 public:
  using value_type = T;

  /// A non-owning reference, for use inside the definition.
  struct Ref : ParserTag {
    using value_type = T;
    const Cell* cell;
    Reply<T> operator()(State<S>& st) const {
      return detail::withStack([&] { return cell->def(st); });
    }
  };

  Recursive() : cell_(std::make_shared<Cell>()) {}

  /// Sets the definition; call once, before running.
  void define(Parser<T, S> p) const { cell_->def = std::move(p); }
  /// This parser, not owning it.
  Ref ref() const { return Ref{{}, cell_.get()}; }

  Reply<T> operator()(State<S>& st) const {
    return detail::withStack([&] { return cell_->def(st); });
  }

 private:
  std::shared_ptr<Cell> cell_;
};

}  // namespace parsing

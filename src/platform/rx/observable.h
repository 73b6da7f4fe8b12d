#pragma once

// Core types of the stream layer: the empty signal value, observers, subscriptions, bags of
// subscriptions and the Observable handle with its pipe operator. Subjects live in
// rx/subject.h, operators in rx/operators.h, time and frame operators in rx/time.h.
//
// Everything here is single-threaded. Pipeline nodes are reference counted without atomics;
// whoever calls into a node keeps it alive for the length of the call, so a node may be
// disposed from inside its own emission.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/assert.h"

namespace arena::rx {

// The value of a stream that only signals.
struct Unit {
    friend constexpr bool operator==(Unit, Unit) { return true; }
};

class Subscription;
class DisposeBag;

// Called with the error that ends a pipeline subscribed without an error handler. Such a
// pipeline just ends; by default nothing else happens. Returns the previous hook; nullptr
// restores the default. Debug tools and tests may install one that logs or rethrows.
using UnhandledErrorHook = void (*)(std::exception_ptr error);
UnhandledErrorHook SetUnhandledErrorHook(UnhandledErrorHook hook);

namespace detail {

// Nodes alive now, of every pipeline (sources, operator stages, observers): a figure for soak
// runs and leak checks, which must come back to the same value when the same scene is rebuilt.
std::size_t LiveNodeCount() noexcept;
void CountNode(int delta) noexcept;

// Base of every pipeline node: an intrusive, non-atomic reference count and a dispose hook.
class Node {
public:
    Node() noexcept { CountNode(1); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    void AddRef() const noexcept { ++refs_; }
    void Release() const noexcept {
        if (--refs_ == 0) {
            delete this;
        }
    }

    // Ends whatever the node keeps running. Must be idempotent.
    virtual void Dispose() {}
    // True once the pipeline behind the node has ended (completed, failed or disposed).
    virtual bool IsStopped() const { return false; }

protected:
    virtual ~Node() { CountNode(-1); }

private:
    mutable std::uint32_t refs_ = 0;
};

// Intrusive owning pointer to a Node (or a class derived from it).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
    explicit Ref(T* p) noexcept : p_(p) {
        if (p_ != nullptr) {
            p_->AddRef();
        }
    }
    Ref(const Ref& other) noexcept : Ref(other.p_) {}
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    requires std::convertible_to<U*, T*> Ref(const Ref<U>& other)
    noexcept : Ref(other.get()) {}  // NOLINT
    template <class U>
    requires std::convertible_to<U*, T*> Ref(Ref<U>&& other)
    noexcept : p_(other.Leak()) {}  // NOLINT
    ~Ref() {
        if (p_ != nullptr) {
            p_->Release();
        }
    }

    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept { Ref().swap(*this); }
    void swap(Ref& other) noexcept { std::swap(p_, other.p_); }

    // Gives up ownership without releasing; used by converting moves.
    T* Leak() noexcept { return std::exchange(p_, nullptr); }

private:
    T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace detail

// Receiver of a stream: any number of OnNext, then at most one of OnError or OnCompleted.
template <class T>
class Observer : public detail::Node {
public:
    virtual void OnNext(const T& value) = 0;
    virtual void OnError(std::exception_ptr error) = 0;
    virtual void OnCompleted() = 0;
};

template <class T>
using ObserverRef = detail::Ref<Observer<T>>;

// Move-only handle of a running pipeline. Destroying it disposes the pipeline. Dispose is
// idempotent and may be called from inside the pipeline's own emission.
class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(detail::Ref<detail::Node> node) noexcept : node_(std::move(node)) {}
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Dispose();
            node_ = std::move(other.node_);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Dispose(); }

    void Dispose();

    // False once disposed through this handle (or for an empty handle); a pipeline that
    // completed on its own still counts as held until disposed.
    bool IsHeld() const { return static_cast<bool>(node_); }
    // True for an empty handle and once its pipeline ended, disposed or not.
    bool IsFinished() const { return !node_ || node_->IsStopped(); }

    // Hands the subscription to the owners' bags: a DisposeBag itself, or any object with a
    // `DisposeBag& Disposables()` (scene objects and components). With several owners the
    // pipeline ends when the first of them disposes it.
    template <class... Owners>
    requires(sizeof...(Owners) >= 1) void AddTo(Owners&... owners);

    // Lets go of the handle without ending the pipeline: it runs, bound to no object, until it
    // ends on its own (its stream completes or fails, or an operator such as First or
    // TakeUntil ends it). The current Scheduler keeps it meanwhile, drops it soon after it
    // ended and disposes what is still running when the scheduler goes (with its engine).
    // Its callbacks may touch only what lives as long as the stream does; anything else they
    // touch is bound with AddTo instead (see docs/engine.md, "Binding a pipeline").
    void Detach();

private:
    detail::Ref<detail::Node> node_;
};

// A bag of subscriptions that disposes them all at once, and when it is destroyed.
class DisposeBag {
public:
    DisposeBag() = default;
    DisposeBag(const DisposeBag&) = delete;
    DisposeBag& operator=(const DisposeBag&) = delete;
    ~DisposeBag() { DisposeAll(); }

    void Add(Subscription subscription);
    // Disposes every held subscription in the order added; ones added meanwhile too. The bag
    // stays usable afterwards.
    void DisposeAll();
    // Lets go of the pipelines that have ended on their own; allocates nothing.
    void Sweep();
    std::size_t Size() const { return subscriptions_.size(); }

private:
    // Pipelines that ended on their own are dropped whenever the bag has doubled since the
    // last sweep, so a long-lived object collecting short pipelines does not grow forever.
    static constexpr std::size_t kFirstSweep = 16;
    std::vector<Subscription> subscriptions_;
    std::size_t sweepAt_ = kFirstSweep;
};

namespace detail {

template <class Owner>
DisposeBag& BagOf(Owner& owner) {
    if constexpr (std::is_same_v<Owner, DisposeBag>) {
        return owner;
    } else {
        return owner.Disposables();
    }
}

// Producer of a stream: each Subscribe starts an independent run for one observer.
void ReportUnhandledError(std::exception_ptr error);

template <class T>
class Source : public Node {
public:
    virtual Subscription Subscribe(ObserverRef<T> observer) = 0;
};

}  // namespace detail

template <class... Owners>
requires(sizeof...(Owners) >= 1) void Subscription::AddTo(Owners&... owners) {
    if constexpr (sizeof...(Owners) == 1) {
        (detail::BagOf(owners).Add(std::move(*this)), ...);
    } else {
        detail::Ref<detail::Node> node = std::move(node_);
        (detail::BagOf(owners).Add(Subscription(node)), ...);
    }
}

// A stream of T: a cheap, copyable handle to a source. Pipelines are built with `|`.
template <class T>
class Observable {
public:
    using ValueType = T;

    Observable() = default;
    explicit Observable(detail::Ref<detail::Source<T>> source) : source_(std::move(source)) {}

    // Starts the stream for one observer; prefer `| Subscribe(...)` from rx/operators.h.
    Subscription Subscribe(ObserverRef<T> observer) const {
        ARENA_ASSERT(source_, "subscribing to a default-constructed Observable (no source)");
        return source_->Subscribe(std::move(observer));
    }

    bool IsValid() const { return static_cast<bool>(source_); }

private:
    detail::Ref<detail::Source<T>> source_;
};

template <class T>
struct IsObservable : std::false_type {};
template <class T>
struct IsObservable<Observable<T>> : std::true_type {};

namespace detail {

template <class T, class F>
class FunctionSource final : public Source<T> {
public:
    explicit FunctionSource(F f) : f_(std::move(f)) {}
    Subscription Subscribe(ObserverRef<T> observer) override { return f_(std::move(observer)); }

private:
    F f_;
};

// An Observable whose subscribe step is `f(ObserverRef<T>) -> Subscription`.
template <class T, class F>
Observable<T> MakeObservable(F&& f) {
    return Observable<T>(MakeRef<FunctionSource<T, std::decay_t<F>>>(std::forward<F>(f)));
}

}  // namespace detail

// Applies an operator: `source | Filter(...) | Map(...) | Subscribe(...)`.
template <class T, class Op>
requires std::invocable < Op, const Observable<T>
& > [[nodiscard]] auto operator|(const Observable<T>& source, Op&& op) {
    return std::forward<Op>(op)(source);
}

}  // namespace arena::rx

// The function registry through the shared library, as programs use it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <tarvik/type_erasure.hpp>

namespace te = tarvik::type_erasure;
using te::key_of;
using te::detail::function_ptr;

namespace {

// Each test uses its own types, so its keys are fresh.
template <int N>
struct T {};

// Two distinct functions; their addresses show which registration a lookup found.
void f() {}
void g() {}

// The untyped lookup, which returns the stored pointer as it was registered.
function_ptr lookup(const te::detail::key_type& key) { return te::detail::lookup_function_impl(key); }

}  // namespace

// A missing key throws bad_any_cast, which can be caught as std::bad_cast. Its message lists the
// key's types in order, and the empty key is written as "()".
TEST(Registry, AnUnregisteredKeyThrowsBadAnyCast) {
    try {
        lookup(key_of<T<0>, T<1>>());
        FAIL() << "no bad_any_cast";
    } catch (const std::bad_cast& e) {
        EXPECT_NE(dynamic_cast<const te::bad_any_cast*>(&e), nullptr);
        EXPECT_STREQ(e.what(),
                     "bad cast: no function registered for the key "
                     "((anonymous namespace)::T<0>, (anonymous namespace)::T<1>)");
    }
    try {
        lookup({});
        FAIL() << "no bad_any_cast";
    } catch (const te::bad_any_cast& e) {
        EXPECT_STREQ(e.what(), "bad cast: no function registered for the key ()");
        const te::bad_any_cast copy = e;  // copies share the text
        EXPECT_STREQ(copy.what(), e.what());
    }
    // A default-constructed bad_any_cast says only "bad cast".
    EXPECT_STREQ(te::bad_any_cast().what(), "bad cast");
}

int first_of(const T<20>&, int x) { return x; }
int second_of(const T<20>&, int x) { return -x; }

// The typed names: the key from the function's own parameter types (or
// given), and the function back with its type, no cast in the caller.
TEST(Registry, TypedNamesRegisterAndFindFunctionsWithTheirTypes) {
    te::register_function(&first_of);   // key (T<20>, int): references and const do not count
    te::register_function(&second_of);  // the same key: ignored
    // With no explicit key, the lookup builds the key from the signature's parameter types, so it
    // finds `first_of` under (T<20>, int).
    int (*fn)(const T<20>&, int) = te::lookup_function<int(const T<20>&, int)>();
    EXPECT_EQ(fn, &first_of);
    EXPECT_EQ(fn(T<20>{}, 7), 7);
    EXPECT_EQ(te::lookup_function<int(const T<20>&, int)>(key_of<T<20>, int>()), &first_of);
    EXPECT_EQ(lookup(key_of<T<20>, int>()), reinterpret_cast<function_ptr>(&first_of))
        << "the typed and the untyped names share one registry";

    // A key of the caller's choosing, as dispatch on dynamic types builds it.
    te::register_function(key_of<T<21>, T<22>>(), &second_of);
    // Here the key is given as a braced list of type_info pointers, the same form the concurrency
    // test builds.
    EXPECT_EQ((te::lookup_function<int(const T<20>&, int)>({&typeid(T<21>), &typeid(T<22>)})), &second_of);
}

// The typed failure message names the function pointer type asked for before the key. The second
// case shows that when a key is given, that key is named, not the signature's.
TEST(Registry, ATypedLookupThatFindsNothingNamesTheKeyAndTheTypeAskedFor) {
    try {
        te::lookup_function<double(int, const char*)>();
        FAIL() << "no bad_any_cast";
    } catch (const te::bad_any_cast& e) {
        EXPECT_STREQ(e.what(),
                     "bad cast: no function of type double (*)(int, char const*) registered for the key "
                     "(int, char const*)");
    }
    try {
        te::lookup_function<void()>(key_of<T<23>>());
        FAIL() << "no bad_any_cast";
    } catch (const te::bad_any_cast& e) {
        EXPECT_STREQ(
            e.what(),
            "bad cast: no function of type void (*)() registered for the key ((anonymous namespace)::T<23>)");
    }
}

// A second registration for a key is ignored; it does not overwrite the first.
TEST(Registry, TheFirstRegistrationForAKeyStays) {
    te::detail::register_function_impl(key_of<T<2>, T<3>>(), &f);
    te::detail::register_function_impl(key_of<T<2>, T<3>>(), &g);
    EXPECT_EQ(lookup(key_of<T<2>, T<3>>()), &f);
}

// Keys compare as whole ordered sequences: (T<4>, T<5>) matches neither its prefix, nor its
// reverse, nor a longer key, and registering the reverse leaves the original entry alone.
TEST(Registry, KeysDifferByLengthAndByOrder) {
    te::detail::register_function_impl(key_of<T<4>, T<5>>(), &f);
    EXPECT_THROW(lookup(key_of<T<4>>()), te::bad_any_cast) << "a prefix is another key";
    EXPECT_THROW(lookup(key_of<T<5>, T<4>>()), te::bad_any_cast) << "the order matters";
    EXPECT_THROW(lookup(key_of<T<4>, T<5>, T<6>>()), te::bad_any_cast);
    te::detail::register_function_impl(key_of<T<5>, T<4>>(), &g);
    EXPECT_EQ(lookup(key_of<T<4>, T<5>>()), &f);
    EXPECT_EQ(lookup(key_of<T<5>, T<4>>()), &g);
}

// The empty key stores and finds a function like any other key.
TEST(Registry, TheEmptyKeyIsAKeyLikeAnyOther) {
    te::detail::register_function_impl({}, &g);
    EXPECT_EQ(lookup({}), &g);
}

TEST(Registry, LookupsDuringRegistrationsAlwaysFindTheFirstFunction) {
    // 8 threads look up while 2 register, each writer a key first with one
    // function and then again with another; a key, once found, must always
    // give the function first registered for it.
    constexpr int keys = 64;
    // A local type keeps these keys apart from those of every other test.
    struct tag {};
    static const std::type_info* pool[] = {&typeid(T<10>), &typeid(T<11>), &typeid(T<12>), &typeid(T<13>),
                                           &typeid(T<14>), &typeid(T<15>), &typeid(T<16>), &typeid(T<17>)};
    // Key i is (tag, pool[i % 8], pool[i / 8 % 8]), so the 64 values of i give 64 different keys;
    // for example, i = 10 gives (tag, T<12>, T<11>).
    auto key = [&](int i) { return te::detail::key_type{&typeid(tag), pool[i % 8], pool[(i / 8) % 8]}; };
    // `first` and `second` give each key opposite functions, so a lookup that finds the second one
    // is counted as wrong.
    auto first = [](int i) { return i % 2 ? &f : &g; };
    auto second = [](int i) { return i % 2 ? &g : &f; };

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            while (!stop.load()) {
                // Reader t visits keys t, t + 3, t + 6 and so on; a key not yet registered throws
                // and is skipped.
                for (int i = t; i < keys; i += 3) {
                    try {
                        if (lookup(key(i)) != first(i)) ++wrong;
                        ++found;
                    } catch (const te::bad_any_cast&) {
                    }
                }
            }
        });
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            // Writer w registers the keys of its own parity, each with `first` before any with
            // `second`.
            for (int i = w; i < keys; i += 2) te::detail::register_function_impl(key(i), first(i));
            for (int i = w; i < keys; i += 2) te::detail::register_function_impl(key(i), second(i));
        });
    for (auto& t : writers) t.join();
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Once both writers have finished, every key is registered and must still give its first
    // function.
    for (int i = 0; i < keys; ++i) EXPECT_EQ(lookup(key(i)), first(i)) << i;
}

// A default lock_error carries 0 in the generic category, a default thread_resource_error carries
// EAGAIN, and a thread_exception's message starts with its text followed by ": ".
TEST(ThreadErrors, AreSystemErrorsOfTheGenericCategory) {
    tarvik::lock_error le;
    EXPECT_EQ(le.code().value(), 0);
    EXPECT_EQ(&le.code().category(), &tarvik::system::generic_category());
    tarvik::thread_resource_error tre;
    EXPECT_EQ(tre.code().value(), EAGAIN);
    tarvik::thread_exception te_(42, "text");
    EXPECT_EQ(te_.code().value(), 42);
    EXPECT_EQ(std::string(te_.what()).rfind("text: ", 0), 0u) << te_.what();
}

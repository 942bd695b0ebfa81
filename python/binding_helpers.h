#pragma once

// Conversions every submodule shares: fixed character fields as str, byte
// data as bytes (never lists of integers), union members and fields of packed
// records as copies. pybind11's own def_readwrite binds a reference to the
// field, which a packed record cannot give and a union member must not.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vetra::python {

namespace detail {

template <typename T>
struct MemberPointer;
template <typename R, typename M>
struct MemberPointer<M R::*> {
    using Record = R;
    using Member = M;
};

// A fixed array of single bytes (char, signed or unsigned char, uint8_t).
template <typename M>
inline constexpr bool kIsByteArray = std::is_array_v<M>&& std::rank_v<M> == 1 &&
                                     sizeof(std::remove_extent_t<M>) == 1;

// Fields of packed records may sit at any address, and a member pointer
// forgets that: read and write them through memcpy, never as typed lvalues.
template <auto Field, typename Record>
auto LoadField(const Record& self) {
    typename MemberPointer<decltype(Field)>::Member value;
    std::memcpy(&value, &(self.*Field), sizeof(value));
    return value;
}

template <auto Field, typename Record, typename Member>
void StoreField(Record& self, const Member& value) {
    static_assert(std::is_same_v<Member, typename MemberPointer<decltype(Field)>::Member>);
    std::memcpy(&(self.*Field), &value, sizeof(value));
}

}  // namespace detail

// ---- Fixed character fields <-> str ----

// Exactly size bytes as text, NULs included. Decoding is strict: bytes that
// are not UTF-8 raise UnicodeDecodeError. With lenient set they become U+FFFD
// instead, for texts that must not fail the call that carries them.
inline pybind11::str StrFromBytes(const void* data, std::size_t size, bool lenient = false) {
    PyObject* text =
        PyUnicode_DecodeUTF8(static_cast<const char*>(data), static_cast<Py_ssize_t>(size),
                             lenient ? "replace" : nullptr);
    if (text == nullptr) {
        throw pybind11::error_already_set();
    }
    return pybind11::reinterpret_steal<pybind11::str>(text);
}

// The text of a fixed character field: its bytes up to the first NUL and never
// past the field, as a full field carries no terminator. Bytes that are not
// UTF-8 (from the wire or another union member; CopyTextToChars never cuts a
// character) raise UnicodeDecodeError (or become U+FFFD, see above).
inline pybind11::str StrFromChars(const void* chars, std::size_t capacity, bool lenient = false) {
    const char* begin = static_cast<const char*>(chars);
    const void* nul = std::memchr(begin, '\0', capacity);
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : capacity;
    return StrFromBytes(begin, length, lenient);
}

template <typename T, std::size_t N>
pybind11::str StrFromChars(const T (&chars)[N], bool lenient = false) {
    static_assert(sizeof(T) == 1, "a character field holds single bytes");
    return StrFromChars(chars, N, lenient);
}

// How text is written into a fixed character field; each field's record
// says which it uses.
enum class CharField {
    // At most capacity - 1 bytes, then a NUL; the bytes after the NUL stay.
    kTerminated,
    // At most capacity bytes (a full field keeps no NUL); the rest is zeroed.
    kZeroPadded,
};

// The length of the longest start of text (UTF-8) that ends on a whole
// character and is at most limit bytes long.
inline std::size_t WholeCharactersIn(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t count = limit;
    // Back to the lead byte of the character that does not fit.
    while (count > 0 && (static_cast<unsigned char>(text[count]) & 0xC0) == 0x80) {
        --count;
    }
    return count;
}

// Copies the bytes of text (UTF-8) into the field, never past its end, and
// only whole characters: a text that does not fit is cut before the first
// character that does not fit whole, so what is stored always reads back.
// Returns the number of text bytes copied.
inline std::size_t CopyTextToChars(std::string_view text, void* chars, std::size_t capacity,
                                   CharField mode) {
    if (capacity == 0) {
        return 0;
    }
    char* field = static_cast<char*>(chars);
    const std::size_t limit = mode == CharField::kTerminated ? capacity - 1 : capacity;
    const std::size_t count = WholeCharactersIn(text, limit);
    std::memcpy(field, text.data(), count);
    if (mode == CharField::kTerminated) {
        field[count] = '\0';
    } else {
        std::memset(field + count, 0, capacity - count);
    }
    return count;
}

template <typename T, std::size_t N>
std::size_t CopyTextToChars(std::string_view text, T (&chars)[N], CharField mode) {
    static_assert(sizeof(T) == 1, "a character field holds single bytes");
    return CopyTextToChars(text, chars, N, mode);
}

// ---- Byte data <-> bytes ----

inline pybind11::bytes ToBytes(const void* data, std::size_t size) {
    return pybind11::bytes(static_cast<const char*>(data), size);
}

inline pybind11::bytes ToBytes(const std::vector<uint8_t>& data) {
    return ToBytes(data.data(), data.size());
}

// The first count bytes of a byte array, never more than the array holds
// (count usually comes from a length field that anyone may have set).
template <typename T, std::size_t N>
pybind11::bytes ToBytes(const T (&array)[N], std::size_t count) {
    static_assert(sizeof(T) == 1, "a byte array holds single bytes");
    return ToBytes(static_cast<const void*>(array), std::min(count, N));
}

// The bytes of a bytes object, valid while that object lives.
inline std::string_view BytesView(const pybind11::bytes& data) {
    char* buffer = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(data.ptr(), &buffer, &size) != 0) {
        throw pybind11::error_already_set();
    }
    return {buffer, static_cast<std::size_t>(size)};
}

inline std::vector<uint8_t> BytesToVector(const pybind11::bytes& data) {
    const std::string_view view = BytesView(data);
    return std::vector<uint8_t>(view.begin(), view.end());
}

// Copies at most N bytes into the array; the bytes after them stay. Returns
// the number of bytes copied.
template <typename T, std::size_t N>
std::size_t CopyBytesToArray(const pybind11::bytes& data, T (&array)[N]) {
    static_assert(sizeof(T) == 1, "a byte array holds single bytes");
    const std::string_view view = BytesView(data);
    const std::size_t count = std::min(view.size(), N);
    std::memcpy(array, view.data(), count);
    return count;
}

// ---- Record classes ----

// A record (struct or union) as a class whose one constructor takes no
// arguments and value-initialises it: all zero, or the defaults the record
// declares. `Record()`, not `Record{}`: braces aggregate-initialise a union
// (or a union member) through its first member only, and the bytes that
// member does not cover are left unspecified.
template <typename Record, typename Scope>
pybind11::class_<Record> DefRecordClass(Scope& scope, const char* name) {
    pybind11::class_<Record> cls(scope, name);
    cls.def(pybind11::init([]() { return Record(); }));
    return cls;
}

// ---- Properties over record fields ----

// A plain field (integer, enum, bool, float) read and written by value, so
// that it works on packed records. Assigning a value outside the field's type
// raises TypeError (pybind11's conversion).
template <auto Field, typename PyClass>
PyClass& DefValueField(PyClass& cls, const char* name, const char* doc = nullptr) {
    using Record = typename detail::MemberPointer<decltype(Field)>::Record;
    using Member = typename detail::MemberPointer<decltype(Field)>::Member;
    static_assert(std::is_arithmetic_v<Member> || std::is_enum_v<Member>,
                  "records and arrays have helpers of their own");
    return cls.def_property(
        name, [](const Record& self) { return detail::LoadField<Field>(self); },
        [](Record& self, Member value) { detail::StoreField<Field>(self, value); }, doc);
}

// A field whose type is itself a bound record, as a view: reading gives an
// object that refers to the field inside its owner (changes reach the owner,
// and the view keeps the owner alive); assigning copies the value in. The
// reference is only sound where the field cannot be misaligned, which holds
// when its type needs no more alignment than the record (members of packed
// records then have alignment 1). Scalars go through DefValueField instead.
template <auto Field, typename PyClass>
PyClass& DefRecordField(PyClass& cls, const char* name, const char* doc = nullptr) {
    using Record = typename detail::MemberPointer<decltype(Field)>::Record;
    using Member = typename detail::MemberPointer<decltype(Field)>::Member;
    static_assert(std::is_class_v<Member> || std::is_union_v<Member>,
                  "plain fields go through DefValueField");
    static_assert(alignof(Member) <= alignof(Record), "a reference to the field may be misaligned");
    return cls.def_property(
        name,
        pybind11::cpp_function([](Record& self) -> Member& { return self.*Field; },
                               pybind11::return_value_policy::reference_internal),
        [](Record& self, const Member& value) { self.*Field = value; }, doc);
}

// A bool over the bits of Mask in an integer field (a flags byte): reading is
// true when any of them is set, assigning sets or clears them and leaves the
// other bits alone.
template <auto Field, auto Mask, typename PyClass>
PyClass& DefFlagProperty(PyClass& cls, const char* name, const char* doc = nullptr) {
    using Record = typename detail::MemberPointer<decltype(Field)>::Record;
    using Member = typename detail::MemberPointer<decltype(Field)>::Member;
    static_assert(std::is_integral_v<Member> && std::is_unsigned_v<Member>,
                  "flags live in an unsigned integer field");
    static_assert(Mask != 0 && static_cast<Member>(Mask) == Mask, "the bits lie inside the field");
    return cls.def_property(
        name, [](const Record& self) { return (detail::LoadField<Field>(self) & Mask) != 0; },
        [](Record& self, bool set) {
            const Member flags = detail::LoadField<Field>(self);
            detail::StoreField<Field>(self,
                                      static_cast<Member>(set ? (flags | Mask) : (flags & ~Mask)));
        },
        doc);
}

// A union member (or any record-typed field that must not be a view): reading
// gives a new copy, assigning copies the value over the member's bytes and
// leaves the rest of the union as it was. Changing the copy changes nothing
// until it is assigned back.
template <auto Field, typename PyClass>
PyClass& DefCopyingProperty(PyClass& cls, const char* name, const char* doc = nullptr) {
    using Record = typename detail::MemberPointer<decltype(Field)>::Record;
    using Member = typename detail::MemberPointer<decltype(Field)>::Member;
    static_assert(std::is_trivially_copyable_v<Member>, "copied byte for byte");
    return cls.def_property(
        name, [](const Record& self) { return detail::LoadField<Field>(self); },
        [](Record& self, const Member& value) { detail::StoreField<Field>(self, value); }, doc);
}

// The same copy, read-only: a union member that may be read whatever the
// record's type field says, but is only written through the record's own
// fields.
template <auto Field, typename PyClass>
PyClass& DefCopyingReadonlyProperty(PyClass& cls, const char* name, const char* doc = nullptr) {
    using Record = typename detail::MemberPointer<decltype(Field)>::Record;
    using Member = typename detail::MemberPointer<decltype(Field)>::Member;
    static_assert(std::is_trivially_copyable_v<Member>, "copied byte for byte");
    return cls.def_property_readonly(
        name, [](const Record& self) { return detail::LoadField<Field>(self); }, doc);
}

// A fixed character field as str (see StrFromChars and CharField).
template <auto Field, typename PyClass>
PyClass& DefCharArrayProperty(PyClass& cls, const char* name, CharField mode,
                              const char* doc = nullptr) {
    using Record = typename detail::MemberPointer<decltype(Field)>::Record;
    using Member = typename detail::MemberPointer<decltype(Field)>::Member;
    static_assert(detail::kIsByteArray<Member>, "a character field is an array of bytes");
    return cls.def_property(
        name, [](const Record& self) { return StrFromChars(self.*Field); },
        [mode](Record& self, const std::string& text) { CopyTextToChars(text, self.*Field, mode); },
        doc);
}

// A byte array with its own length field, as bytes. Reading gives as many
// bytes as the length field says, never more than the array holds; assigning
// copies at most the array's size (the bytes after them stay) and sets the
// length field to the number copied.
template <auto Data, auto Length, typename PyClass>
PyClass& DefCountedBytesProperty(PyClass& cls, const char* name, const char* doc = nullptr) {
    using Record = typename detail::MemberPointer<decltype(Data)>::Record;
    using Member = typename detail::MemberPointer<decltype(Data)>::Member;
    using LengthType = typename detail::MemberPointer<decltype(Length)>::Member;
    static_assert(detail::kIsByteArray<Member>, "the data field is an array of bytes");
    static_assert(std::is_integral_v<LengthType>, "the length field is an integer");
    static_assert(
        std::extent_v<Member> <= static_cast<std::size_t>(std::numeric_limits<LengthType>::max()),
        "the length field must count the whole array");
    return cls.def_property(
        name,
        [](const Record& self) {
            const LengthType length = detail::LoadField<Length>(self);
            return ToBytes(self.*Data, length > 0 ? static_cast<std::size_t>(length) : 0);
        },
        [](Record& self, const pybind11::bytes& data) {
            const auto count = static_cast<LengthType>(CopyBytesToArray(data, self.*Data));
            detail::StoreField<Length>(self, count);
        },
        doc);
}

}  // namespace vetra::python

#pragma once
// One database or field value: what flows between the service, the data
// access layer, the client datasets and the embedded database.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/text/currency.h"
#include "platform/text/oledate.h"

namespace dravolen {

using text::Currency;

// A date value, kept apart from plain doubles so that its kind survives.
struct DateTime {
    text::OleDate days = 0;
    friend bool operator==(DateTime a, DateTime b) { return a.days == b.days; }
};

using Bytes = std::vector<std::uint8_t>;

enum class ValueKind { Null, Bool, Int, Double, Currency, Date, String, WString, Bytes };

// Raised where a value cannot be taken as the asked kind; the message is the
// platform's ("Could not convert variant of type (Null) into type (Integer)").
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Value {
public:
    Value() = default;  // Null
    static Value null() { return Value(); }
    Value(bool v) : v_(v) {}
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(std::int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(Currency v) : v_(v) {}
    Value(DateTime v) : v_(v) {}
    // 8-bit text in Windows-1250.
    Value(std::string v) : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    // Unicode text, held once however often the value is copied: a
    // packet handed from the caller to a procedure stays one text.
    Value(std::u16string v);
    Value(const char16_t* v) : Value(std::u16string(v)) {}
    Value(Bytes v) : v_(std::move(v)) {}

    // Assignments in place, for a value read again and again (a field of
    // the current row): a text keeps the buffer it holds when it fits, so
    // that a read allocates nothing once the buffer has grown. On failure
    // the value stays as it was.
    void assignNull() { assignScalar(std::monostate()); }
    void assignBool(bool v) { assignScalar(v); }
    void assignInt(std::int64_t v) { assignScalar(v); }
    void assignDouble(double v) { assignScalar(v); }
    void assignCurrency(Currency v) { assignScalar(v); }
    void assignDate(DateTime v) { assignScalar(v); }
    void assignString(std::string_view v) {
        if (auto* held = std::get_if<std::string>(&v_)) {
            if (v.size() <= held->size()) {
                // Shorter or as long: the bytes move within the buffer, which
                // may hold them already.
                std::char_traits<char>::move(held->data(), v.data(), v.size());
                held->resize(v.size());
            } else {
                held->assign(v.data(), v.size());
            }
            return;
        }
        std::string text(v);  // made before the old value goes
        v_.emplace<std::string>(std::move(text));
    }

    ValueKind kind() const {
        const auto k = static_cast<ValueKind>(v_.index());
        if (k == ValueKind::WString && std::get<SharedText>(v_).narrow) [[unlikely]]
            return ValueKind::String;
        return k;
    }
    bool isNull() const { return kind() == ValueKind::Null; }

    // Conversions as the platform's variant rules make them; Null or an
    // unconvertible text raises ConversionError.
    bool asBool() const;
    std::int64_t asInt() const;
    std::int32_t asInt32() const;
    double asDouble() const;
    Currency asCurrency() const;
    DateTime asDate() const;
    // Text in Windows-1250; Null gives the empty text.
    std::string asString() const;
    // Unicode text; Null gives the empty text.
    std::u16string asWString() const;
    // The 8-bit text a String value holds, without a copy; nullptr for any
    // other kind, and for the Windows-1250 form of a Unicode text.
    const std::string* narrowText() const { return std::get_if<std::string>(&v_); }
    // The Unicode text a WString value holds, without a copy (the same
    // object for every copy of the value); nullptr for any other kind.
    const std::u16string_view* wideText() const {
        const auto* held = std::get_if<SharedText>(&v_);
        return held && !held->narrow ? &held->text->view : nullptr;
    }
    // A WString value as a String, without a copy: it holds the Unicode
    // text and reads as its Windows-1250 form ("?" for what the code page
    // lacks), converted where it is read, as a packet for an 8-bit
    // parameter is read a piece at a time. Any other value as a String.
    Value narrowed() const;
    // The Unicode text such a String is the form of; nullptr for any other
    // value.
    const std::u16string_view* narrowedText() const {
        const auto* held = std::get_if<SharedText>(&v_);
        return held && held->narrow ? &held->text->view : nullptr;
    }
    const Bytes& asBytes() const;

    // For the journal, the dump and tests: a readable form, "Null" for Null.
    std::string debugText() const;

    // Name of the kind as the platform's conversion messages give it.
    static const char* kindName(ValueKind k);

    friend bool operator==(const Value& a, const Value& b) {
        if (a.narrowedText() || b.narrowedText()) [[unlikely]]
            return a.kind() == b.kind() && a.asString() == b.asString();
        return a.v_ == b.v_;
    }

private:
    friend class WideLoan;

    // The characters of a Unicode text: its own, or, while it is lent,
    // the lender's where they lie (`own` then empty).
    struct WideChars {
        std::u16string_view view;
        std::u16string own;
    };
    // An immutable text shared by the copies of a value, compared by
    // content. A move copies the pointer, so that a value moved from still
    // holds its text, as a moved-from string stays a string.
    struct SharedText {
        explicit SharedText(std::shared_ptr<WideChars> t, bool n = false) : text(std::move(t)), narrow(n) {}
        SharedText(const SharedText&) = default;
        SharedText& operator=(const SharedText&) = default;
        std::shared_ptr<WideChars> text;
        // An 8-bit text: the Windows-1250 form of these characters.
        bool narrow = false;
        friend bool operator==(const SharedText& a, const SharedText& b) {
            return a.narrow == b.narrow && a.text->view == b.text->view;
        }
    };
    explicit Value(SharedText t) : v_(std::move(t)) {}

    template <typename T>
    void assignScalar(T v) {
        if (auto* held = std::get_if<T>(&v_)) *held = v;
        else v_.emplace<T>(v);
    }

    std::variant<std::monostate, bool, std::int64_t, double, Currency, DateTime, std::string,
                 SharedText, Bytes>
        v_;
};

// A Unicode text lent to values for as long as the loan lives, as a
// method lends the caller's packet to the procedure it calls: its value
// and every copy of that read the lender's characters where they lie, with
// no copy of them. When the loan ends, a copy still alive (a value kept
// past the call) gets its own characters then, so that no value ever
// reads a text that is gone. The lender's text must stay unchanged and in
// place while the loan lives.
class WideLoan {
public:
    explicit WideLoan(std::u16string_view lent);
    WideLoan(WideLoan&&) noexcept = default;
    WideLoan& operator=(WideLoan&&) = delete;
    WideLoan(const WideLoan&) = delete;
    WideLoan& operator=(const WideLoan&) = delete;
    // Copies still alive take their own characters; a process without the
    // memory for them ends rather than let them read a freed text.
    ~WideLoan();

    Value value() const { return Value(Value::SharedText(chars_)); }

private:
    std::shared_ptr<Value::WideChars> chars_;
};

}  // namespace dravolen

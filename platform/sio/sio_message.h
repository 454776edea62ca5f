/*
 * Holds an event payload as a tree of shared nodes whose kind is fixed at construction; arrays and
 * objects point to further nodes. A reader asks get_flag() and then calls the matching accessor.
 * Nodes are normally made through the static create() functions, and message::list gathers the
 * top-level values of one event. Copying a pointer shares the node, so a change to an array or
 * object is seen by every holder.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sio_export.h"

namespace sio {

// A node of an event payload: integer, double, string, byte buffer, array, object
// (members ordered by key, byte-wise), boolean or null.
class SIO_EXPORT message
{
public:
    enum flag {
        flag_integer = 0,
        flag_double = 1,
        flag_string = 2,
        flag_binary = 3,
        flag_array = 4,
        flag_object = 5,
        flag_boolean = 6,
        flag_null = 7,
    };

    typedef std::shared_ptr<message> ptr;
    class list;

    virtual ~message();

    // The only way to tell a real 0, false or empty string from the neutral value of a node of
    // another kind.
    flag get_flag() const { return m_flag; }

    // Each accessor returns a neutral value (0, empty) for nodes of another kind.
    virtual int64_t get_int() const;
    virtual double get_double() const;
    virtual const std::string &get_string() const;
    virtual const std::shared_ptr<const std::string> &get_binary() const;
    virtual const std::vector<ptr> &get_vector() const;
    virtual std::vector<ptr> &get_vector();
    virtual const std::map<std::string, ptr> &get_map() const;
    virtual std::map<std::string, ptr> &get_map();
    virtual bool get_bool() const;

protected:
    // Protected, so the kind comes from a derived class, which has to override the accessors that
    // belong to its flag.
    explicit message(flag f) : m_flag(f) {}

private:
    flag m_flag;
};

class SIO_EXPORT null_message : public message
{
public:
    null_message() : message(flag_null) {}
    static message::ptr create() { return std::make_shared<null_message>(); }
};

class SIO_EXPORT bool_message : public message
{
public:
    explicit bool_message(bool v) : message(flag_boolean), m_value(v) {}
    static message::ptr create(bool v) { return std::make_shared<bool_message>(v); }
    bool get_bool() const override { return m_value; }

private:
    bool m_value;
};

class SIO_EXPORT int_message : public message
{
public:
    explicit int_message(int64_t v) : message(flag_integer), m_value(v) {}
    static message::ptr create(int64_t v) { return std::make_shared<int_message>(v); }
    int64_t get_int() const override { return m_value; }
    // Integers also answer as doubles, so 7 reads as 7.0; magnitudes above 2^53 may be rounded.
    double get_double() const override { return static_cast<double>(m_value); }

private:
    int64_t m_value;
};

class SIO_EXPORT double_message : public message
{
public:
    explicit double_message(double v) : message(flag_double), m_value(v) {}
    static message::ptr create(double v) { return std::make_shared<double_message>(v); }
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2. The value has to fit in
    // int64_t.
    int64_t get_int() const override { return static_cast<int64_t>(m_value); }
    double get_double() const override { return m_value; }

private:
    double m_value;
};

class SIO_EXPORT string_message : public message
{
public:
    explicit string_message(std::string v) : message(flag_string), m_value(std::move(v)) {}
    static message::ptr create(std::string v) { return std::make_shared<string_message>(std::move(v)); }
    const std::string &get_string() const override { return m_value; }

private:
    std::string m_value;
};

class SIO_EXPORT binary_message : public message
{
public:
    // Shares the buffer instead of copying its bytes; the const element type keeps holders from
    // changing it through this pointer.
    explicit binary_message(std::shared_ptr<const std::string> v) : message(flag_binary), m_value(std::move(v)) {}
    static message::ptr create(std::shared_ptr<const std::string> v)
    {
        return std::make_shared<binary_message>(std::move(v));
    }
    const std::shared_ptr<const std::string> &get_binary() const override { return m_value; }

private:
    std::shared_ptr<const std::string> m_value;
};

class SIO_EXPORT array_message : public message
{
public:
    array_message() : message(flag_array) {}
    static message::ptr create() { return std::make_shared<array_message>(); }
    const std::vector<ptr> &get_vector() const override { return m_values; }
    std::vector<ptr> &get_vector() override { return m_values; }

    // Stores the pointer unchecked, so an empty one becomes an element, whereas
    // message::list::push skips it.
    void push(const message::ptr &m) { m_values.push_back(m); }
    void push(std::string text) { m_values.push_back(string_message::create(std::move(text))); }

private:
    std::vector<ptr> m_values;
};

class SIO_EXPORT object_message : public message
{
public:
    object_message() : message(flag_object) {}
    static message::ptr create() { return std::make_shared<object_message>(); }
    const std::map<std::string, ptr> &get_map() const override { return m_values; }
    std::map<std::string, ptr> &get_map() override { return m_values; }

    // Replaces an earlier member of the same key.
    void insert(const std::string &key, const message::ptr &m) { m_values[key] = m; }
    void insert(const std::string &key, std::string text) { m_values[key] = string_message::create(std::move(text)); }
    // The member or an empty pointer.
    message::ptr find(const std::string &key) const
    {
        // Looks the key up without operator[], which would insert an empty member for a missing
        // key.
        const auto it = m_values.find(key);
        return it == m_values.end() ? message::ptr() : it->second;
    }

private:
    std::map<std::string, ptr> m_values;
};

// The argument list of one emitted event (the values after the event name).
class SIO_EXPORT message::list
{
public:
    list() = default;
    // Means no arguments. Without this overload nullptr would select the const char* constructor
    // and give one empty string.
    list(std::nullptr_t) {}
    list(const message::ptr &m)
    {
        // An empty pointer adds no argument; an explicit null has to be passed as a null_message.
        if (m)
            m_values.push_back(m);
    }
    list(const std::string &text) { m_values.push_back(string_message::create(text)); }
    // Null text still counts as one argument, the empty string.
    list(const char *text) { m_values.push_back(string_message::create(text ? text : "")); }
    list(const std::shared_ptr<const std::string> &binary)
    {
        if (binary)
            m_values.push_back(binary_message::create(binary));
    }

    void push(const message::ptr &m)
    {
        if (m)
            m_values.push_back(m);
    }
    std::size_t size() const { return m_values.size(); }
    // Throws std::out_of_range for a bad index, while operator[] does not check and needs i <
    // size().
    const message::ptr &at(std::size_t i) const { return m_values.at(i); }
    const message::ptr &operator[](std::size_t i) const { return m_values[i]; }
    const std::vector<message::ptr> &get_vector() const { return m_values; }

private:
    std::vector<message::ptr> m_values;
};

} // namespace sio

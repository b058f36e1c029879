// A growable array. It owns its slot storage, never what the slots point to.
#ifndef ORVANE_ARRAY_TEMPLATE_H
#define ORVANE_ARRAY_TEMPLATE_H

#include <stddef.h>
#include <stdint.h>

#include <new>

// Thrown, as a plain character pointer, on an invalid size or index: the
// GBK bytes of the message "invalid parameter".
extern char g_invalidParameterMessage[9];

template <class TYPE, class ARG_TYPE>
class CArrayTemplate {
public:
    CArrayTemplate() : m_items(nullptr), m_capacity(0), m_growBy(0), m_count(0) {}

    virtual ~CArrayTemplate()
    {
        if (m_items != nullptr) {
            delete[] m_items;
            m_items = nullptr;
            m_capacity = 0;
            m_growBy = 0;
            m_count = 0;
        }
    }

    CArrayTemplate(const CArrayTemplate&) = delete;
    CArrayTemplate& operator=(const CArrayTemplate&) = delete;

    int GetSize() const { return m_count; }

    TYPE GetAt(int index) const
    {
        if (index < 0 || index >= m_count)
            throw g_invalidParameterMessage;
        return m_items[index];
    }

    void SetSize(int size)
    {
        if (size < 0)
            throw g_invalidParameterMessage;
        GrowStorage(size);
        for (int i = size; i < m_count; ++i)
            m_items[i] = TYPE();
        m_count = size;
    }

    void Add(ARG_TYPE element)
    {
        int index = m_count;
        if (index < 0)
            throw g_invalidParameterMessage;
        // The element may live in the storage that growing frees.
        TYPE copy = element;
        SetSize(index + 1);
        m_items[index] = copy;
    }

    void RemoveAll()
    {
        for (int i = 0; i < m_count; ++i)
            m_items[i] = TYPE();
        m_count = 0;
    }

    TYPE* m_items;
    int32_t m_capacity;
    int32_t m_growBy;
    int32_t m_count;

private:
    void GrowStorage(int size)
    {
        if (size <= m_capacity)
            return;
        int64_t step = m_growBy;
        if (step == 0) {
            step = m_count / 8;
            if (step < 4)
                step = 4;
            if (step > 1024)
                step = 1024;
        }
        // Sizes whose storage would not fit are refused before any byte count
        // can wrap.
        const int64_t capacity = int64_t(size) + step;
        if (capacity > INT32_MAX || uint64_t(capacity) > SIZE_MAX / sizeof(TYPE))
            throw std::bad_alloc();
        TYPE* items = new TYPE[size_t(capacity)];
        for (int i = 0; i < m_count; ++i)
            items[i] = m_items[i];
        for (int64_t i = m_count; i < capacity; ++i)
            items[i] = TYPE();
        delete[] m_items;
        m_items = items;
        m_capacity = int32_t(capacity);
    }
};

#endif

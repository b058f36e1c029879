#include "orvane.h"

COrvane::COrvane() = default;

COrvane::~COrvane() = default;

void COrvane::DestroySounds()
{
    for (int i = 0; i < m_sounds.GetSize(); ++i)
        delete m_sounds.GetAt(i);
    m_sounds.RemoveAll();
}

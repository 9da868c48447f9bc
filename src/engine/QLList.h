#pragma once

#include <cassert>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

// Doubly linked ring of nodes addressed by index. The ring is closed through
// a sentinel held in the list object itself, which stands for the end
// position (index Count()).
//
// Indexed access walks from whichever of the first element, the end and the
// last node reached by index is nearest, so visiting the list by increasing
// (or decreasing) index costs one step per entry. The cached node never
// changes which node an index designates, only how far the walk is.
template<class T>
class QLList {
protected:
    struct NodeBase {
        NodeBase* pPrev;
        NodeBase* pNext;
    };

    struct Node : NodeBase {
        T value;

        // An empty pack value-initialises, so pointers come out null.
        template<class... A>
        explicit Node(A&&... args) : NodeBase{nullptr, nullptr}, value(std::forward<A>(args)...) {}
    };

    template<bool Const>
    class Iter {
        using BasePtr = std::conditional_t<Const, const NodeBase*, NodeBase*>;
        using NodePtr = std::conditional_t<Const, const Node*, Node*>;
        template<bool> friend class Iter;
        friend class QLList;

        BasePtr mpNode = nullptr;

        explicit Iter(BasePtr pNode) : mpNode(pNode) {}

    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const T*, T*>;
        using reference = std::conditional_t<Const, const T&, T&>;

        Iter() = default;
        // iterator -> const_iterator
        template<bool C = Const, class = std::enable_if_t<C>>
        Iter(const Iter<false>& other) : mpNode(other.mpNode) {}

        reference operator*() const { return static_cast<NodePtr>(mpNode)->value; }
        pointer operator->() const { return &static_cast<NodePtr>(mpNode)->value; }
        Iter& operator++() { mpNode = mpNode->pNext; return *this; }
        Iter operator++(int) { Iter old = *this; mpNode = mpNode->pNext; return old; }
        Iter& operator--() { mpNode = mpNode->pPrev; return *this; }
        Iter operator--(int) { Iter old = *this; mpNode = mpNode->pPrev; return old; }
        friend bool operator==(const Iter& a, const Iter& b) { return a.mpNode == b.mpNode; }
    };

public:
    using value_type = T;
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    QLList() : mEnd{&mEnd, &mEnd} {}

    // Delegating, so a throwing element copy still runs the destructor.
    QLList(const QLList& other) : QLList() {
        for (const T& value : other)
            InsertLast(value);
    }

    QLList(QLList&& other) noexcept : QLList() { TakeNodes(other); }

    QLList& operator=(const QLList& other) {
        if (this != &other) {
            QLList copy(other);
            Destroy();
            TakeNodes(copy);
        }
        return *this;
    }

    QLList& operator=(QLList&& other) noexcept {
        if (this != &other) {
            Destroy();
            TakeNodes(other);
        }
        return *this;
    }

    ~QLList() { Destroy(); }

    int Count() const { return miCount; }
    bool IsEmpty() const { return miCount == 0; }

    T& operator[](int index) {
        assert(index >= 0 && index < miCount);
        return static_cast<Node*>(WalkTo(index))->value;
    }

    const T& operator[](int index) const {
        assert(index >= 0 && index < miCount);
        return static_cast<const Node*>(WalkTo(index))->value;
    }

    void InsertLast(const T& value) {
        Node* pNode = new Node(value);
        LinkBefore(&mEnd, pNode, pNode);
        ++miCount;
    }

    void InsertFirst(const T& value) {
        Node* pNode = new Node(value);
        LinkBefore(mEnd.pNext, pNode, pNode);
        ++miCount;
        if (mbCursorValid)
            ++miCursor;
    }

    // Indices outside 0..Count() wrap around the end position: -1 appends,
    // Count() + 1 inserts first.
    void Insert(const T& value, int index) {
        const int iPos = WrapIndex(index);
        // Copy before walking: value may live in this list.
        Node* pNode = new Node(value);
        LinkBefore(WalkTo(iPos), pNode, pNode);
        ++miCount;
        ShiftCursorForInsert(iPos, 1);
    }

    // Copies other's elements in their order before index; other may be
    // *this, in which case the elements as they were before the call are
    // inserted.
    void Insert(const QLList& other, int index) {
        const int iPos = WrapIndex(index);
        const int iAdded = other.miCount;
        if (iAdded == 0)
            return;

        // Build the whole chain first, so reading other is never disturbed
        // by the insertion and a throwing copy leaves this list untouched.
        Node* pFirst = nullptr;
        Node* pLast = nullptr;
        try {
            for (const T& value : other) {
                Node* pNode = new Node(value);
                if (pLast) {
                    pLast->pNext = pNode;
                    pNode->pPrev = pLast;
                } else {
                    pFirst = pNode;
                }
                pLast = pNode;
            }
        } catch (...) {
            while (pFirst) {
                Node* pNext = pFirst == pLast ? nullptr : static_cast<Node*>(pFirst->pNext);
                delete pFirst;
                pFirst = pNext;
            }
            throw;
        }

        LinkBefore(WalkTo(iPos), pFirst, pLast);
        miCount += iAdded;
        ShiftCursorForInsert(iPos, iAdded);
    }

    void Delete(int index) { Delete(index, index); }

    // Removes first..last, both included; last == first - 1 removes nothing.
    void Delete(int first, int last) {
        assert(first >= 0 && last < miCount && first <= last + 1);
        const int iRemoved = last - first + 1;
        if (iRemoved <= 0)
            return;

        NodeBase* pNode = WalkTo(first);
        NodeBase* pBefore = pNode->pPrev;
        for (int i = 0; i < iRemoved; ++i) {
            NodeBase* pNext = pNode->pNext;
            delete static_cast<Node*>(pNode);
            pNode = pNext;
        }
        pBefore->pNext = pNode;
        pNode->pPrev = pBefore;
        miCount -= iRemoved;

        // The node that moved into index first is where a delete loop goes next.
        if (pNode != &mEnd) {
            mpCursor = pNode;
            miCursor = first;
        } else {
            mbCursorValid = false;
        }
    }

    void DeleteFirst() {
        assert(miCount > 0);
        Delete(0, 0);
    }

    void Destroy() {
        NodeBase* pNode = mEnd.pNext;
        while (pNode != &mEnd) {
            NodeBase* pNext = pNode->pNext;
            delete static_cast<Node*>(pNode);
            pNode = pNext;
        }
        mEnd.pPrev = mEnd.pNext = &mEnd;
        miCount = 0;
        mbCursorValid = false;
    }

    // Exchanges the values; the nodes stay where they are.
    void Swap(int i, int j) {
        assert(i >= 0 && i < miCount && j >= 0 && j < miCount);
        if (i == j)
            return;
        Node* pI = static_cast<Node*>(WalkTo(i));
        Node* pJ = static_cast<Node*>(WalkTo(j));
        using std::swap;
        swap(pI->value, pJ->value);
    }

    // Grows with value-initialised elements or drops elements from the end.
    void Resize(int n) {
        assert(n >= 0);
        if (n < miCount) {
            Delete(n, miCount - 1);
            return;
        }
        while (miCount < n) {
            Node* pNode = new Node();
            LinkBefore(&mEnd, pNode, pNode);
            ++miCount;
        }
    }

    int Find(const T& value) const {
        int index = 0;
        for (const T& element : *this) {
            if (element == value)
                return index;
            ++index;
        }
        return -1;
    }

    bool operator==(const QLList& other) const {
        if (miCount != other.miCount)
            return false;
        const_iterator it = other.begin();
        for (const T& element : *this) {
            if (!(element == *it))
                return false;
            ++it;
        }
        return true;
    }

    iterator begin() { return iterator(mEnd.pNext); }
    iterator end() { return iterator(&mEnd); }
    const_iterator begin() const { return const_iterator(mEnd.pNext); }
    const_iterator end() const { return const_iterator(&mEnd); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    // Node of an index in 0..Count(); Count() gives the end sentinel.
    NodeBase* WalkTo(int index) const {
        assert(index >= 0 && index <= miCount);
        NodeBase* pEnd = const_cast<NodeBase*>(&mEnd);

        // Signed step count from the chosen start: forward when positive.
        NodeBase* pNode = pEnd->pNext;
        int iSteps = index;
        if (miCount - index < iSteps) {
            pNode = pEnd;
            iSteps = index - miCount;
        }
        if (mbCursorValid) {
            const int iFromCursor = index - miCursor;
            if ((iFromCursor < 0 ? -iFromCursor : iFromCursor) < (iSteps < 0 ? -iSteps : iSteps)) {
                pNode = mpCursor;
                iSteps = iFromCursor;
            }
        }
        for (; iSteps > 0; --iSteps)
            pNode = pNode->pNext;
        for (; iSteps < 0; ++iSteps)
            pNode = pNode->pPrev;

        if (pNode != pEnd) {
            mpCursor = pNode;
            miCursor = index;
            mbCursorValid = true;
        }
        return pNode;
    }

    // The positions 0..Count() form a ring through the end position.
    int WrapIndex(int index) const {
        const int iPositions = miCount + 1;
        int iPos = index % iPositions;
        if (iPos < 0)
            iPos += iPositions;
        return iPos;
    }

    void ShiftCursorForInsert(int iPos, int iAdded) {
        if (mbCursorValid && miCursor >= iPos)
            miCursor += iAdded;
    }

    // Links the already chained nodes pFirst..pLast before pAt.
    static void LinkBefore(NodeBase* pAt, NodeBase* pFirst, NodeBase* pLast) {
        NodeBase* pBefore = pAt->pPrev;
        pBefore->pNext = pFirst;
        pFirst->pPrev = pBefore;
        pLast->pNext = pAt;
        pAt->pPrev = pLast;
    }

    // Moves all of other's nodes into this list, which must be empty.
    void TakeNodes(QLList& other) noexcept {
        assert(miCount == 0);
        mbCursorValid = false;
        if (other.miCount == 0)
            return;
        mEnd.pNext = other.mEnd.pNext;
        mEnd.pPrev = other.mEnd.pPrev;
        mEnd.pNext->pPrev = &mEnd;
        mEnd.pPrev->pNext = &mEnd;
        miCount = other.miCount;
        other.mEnd.pPrev = other.mEnd.pNext = &other.mEnd;
        other.miCount = 0;
        other.mbCursorValid = false;
    }

    NodeBase mEnd;
    int miCount = 0;
    mutable NodeBase* mpCursor = nullptr;
    mutable int miCursor = 0;
    mutable bool mbCursorValid = false;
};

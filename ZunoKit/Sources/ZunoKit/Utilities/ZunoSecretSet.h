#pragma once

#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Secret texts made ready to be found together in any number of texts: one pass over a text finds every
// occurrence of all of them (an Aho–Corasick automaton), so the cost is the text's length, not its
// length times the number of secrets, and a text of one repeated letter costs no more than any other.
// Built once, it is only read: safe to share between threads.
class ZunoSecretSet {
public:
    ZunoSecretSet() = default;
    // Every non-empty text of `secrets`; a duplicate costs nothing.
    explicit ZunoSecretSet(const QStringList &secrets);

    bool isEmpty() const { return m_nodes.size() <= 1; }
    // How many characters the secrets hold, shared beginnings counted once.
    qsizetype size() const { return qsizetype(m_nodes.size()) - 1; }

    // Calls `covered(begin, end)` for every stretch of `text` that occurrences of the secrets cover,
    // overlapping occurrences joined into one, in the order the stretches end.
    void forEachCovered(QStringView text, const std::function<void(qsizetype, qsizetype)> &covered) const;

private:
    // What a pass reads, kept small: the nodes of one secret stand one after another, so a text that says
    // a secret again walks them in order rather than at random through a table of every secret's edges.
    struct Node {
        std::int32_t fail = 0;
        // The length of the longest secret that ends here, this node's or a shorter one's; 0 for none.
        std::int32_t longest = 0;
        // The character of the child that is the next node, when it is one.
        char16_t next = 0;
        bool hasNext = false;
        // Whether the node has children in the edge table.
        bool branches = false;
    };
    // What only building needs, let go once built.
    struct Shape {
        std::int32_t parent = 0;
        std::int32_t depth = 0;
        char16_t character = 0;
    };
    struct Edge {
        std::uint64_t key = 0; // 0: an empty slot
        std::int32_t child = 0;
    };

    std::int32_t child(std::int32_t node, char16_t c) const;
    void setChild(std::int32_t node, char16_t c, std::int32_t child);
    void insert(QStringView secret);
    void link();

    static constexpr char16_t kRootTable = 128;

    std::vector<Node> m_nodes { Node {} };
    std::vector<Shape> m_shapes;
    std::array<std::int32_t, kRootTable> m_root = [] {
        std::array<std::int32_t, kRootTable> root {};
        root.fill(-1);
        return root;
    }();
    std::vector<Edge> m_edges;
    std::size_t m_edgeCount = 0;
};

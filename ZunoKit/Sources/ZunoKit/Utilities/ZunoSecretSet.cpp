/*
 * Builds an Aho–Corasick automaton over the secrets and scans texts with it for the stretches
 * their occurrences cover. The constructor inserts each secret as a chain of nodes. Then link
 * gives every node a failure link and the length of the longest secret ending there, visiting
 * nodes shallowest first, and the build-only shapes are dropped. child and setChild keep a node's
 * edges in three places: a 128-entry table for the root's ASCII edges, one inline next character
 * when the child was created right after its parent, and an open-addressed hash table for every
 * other edge.
 */
#include "ZunoSecretSet.h"

#include <algorithm>

namespace {

// Packs the node above bit 16 and the UTF-16 unit below it, then adds 1. Node 3 with 'a' (0x61)
// gives 0x30061 + 1 = 0x30062.
std::uint64_t edgeKey(std::int32_t node, char16_t c)
{
    // Never 0, which marks an empty slot.
    return ((std::uint64_t(std::uint32_t(node)) << 16) | c) + 1;
}

std::size_t slotOf(std::uint64_t key, std::size_t mask)
{
    // The table's size is always a power of two (64, then doubled at each growth), so masking with
    // size − 1 keeps the slot in range.
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
}

} // namespace

ZunoSecretSet::ZunoSecretSet(const QStringList &secrets)
{
    // Nodes sized once for every character. The edge table holds only the edges that leave a secret's run
    // of nodes (a branch), few and near the root, so it starts small and grows.
    std::size_t characters = 0;
    for (const QString &secret : secrets)
        characters += std::size_t(secret.size());
    // No secret, the common case: nothing more to take.
    if (characters == 0)
        return;
    // Every node but the root comes from one character, so characters + 1 is an upper bound and
    // neither vector reallocates while building.
    m_nodes.reserve(characters + 1);
    m_shapes.reserve(characters + 1);
    // The root's shape: depth 0, parent 0.
    m_shapes.push_back({});
    for (const QString &secret : secrets)
        insert(secret);
    // Failure links need the whole trie, so link runs only after the last insert.
    link();
    m_shapes = {};
}

std::int32_t ZunoSecretSet::child(std::int32_t node, char16_t c) const
{
    // The root's edges of ASCII, where a text that matches nothing spends its time, from a table of their
    // own.
    if (node == 0 && c < kRootTable)
        return m_root[c];
    const Node &here = m_nodes[std::size_t(node)];
    // A child created right after its parent sits at node + 1, so walking a secret's run needs no
    // table lookup.
    if (here.hasNext && here.next == c)
        return node + 1;
    if (!here.branches)
        return -1;
    const std::uint64_t key = edgeKey(node, c);
    const std::size_t mask = m_edges.size() - 1;
    // Linear probing. The table is at most half full, so an empty slot (key 0) soon ends a miss.
    for (std::size_t slot = slotOf(key, mask);; slot = (slot + 1) & mask) {
        const Edge &edge = m_edges[slot];
        if (edge.key == key)
            return edge.child;
        if (edge.key == 0)
            return -1;
    }
}

void ZunoSecretSet::setChild(std::int32_t node, char16_t c, std::int32_t child)
{
    if (node == 0 && c < kRootTable) {
        m_root[c] = child;
        return;
    }
    Node &here = m_nodes[std::size_t(node)];
    // Only a child at index node + 1 fits the inline slot, and only the first such child. The
    // root's non-ASCII edges always go to the hash table.
    if (node != 0 && child == node + 1 && !here.hasNext) {
        here.next = c;
        here.hasNext = true;
        return;
    }
    here.branches = true;
    // At most half full, so a probe ends soon.
    if ((m_edgeCount + 1) * 2 > m_edges.size()) {
        // Rehashes every old edge into the doubled table before the new edge is placed.
        std::vector<Edge> old = std::move(m_edges);
        m_edges.assign(std::max<std::size_t>(64, old.size() * 2), Edge {});
        const std::size_t mask = m_edges.size() - 1;
        for (const Edge &edge : old) {
            if (edge.key == 0)
                continue;
            std::size_t slot = slotOf(edge.key, mask);
            while (m_edges[slot].key != 0)
                slot = (slot + 1) & mask;
            m_edges[slot] = edge;
        }
    }
    const std::uint64_t key = edgeKey(node, c);
    const std::size_t mask = m_edges.size() - 1;
    std::size_t slot = slotOf(key, mask);
    while (m_edges[slot].key != 0)
        slot = (slot + 1) & mask;
    m_edges[slot] = { key, child };
    ++m_edgeCount;
}

void ZunoSecretSet::insert(QStringView secret)
{
    std::int32_t node = 0;
    // Follows the existing path as far as it goes and creates nodes for the rest. A duplicate
    // creates none, and "ab" then "ac" share the node for 'a'.
    for (const QChar c : secret) {
        std::int32_t next = child(node, c.unicode());
        if (next < 0) {
            next = std::int32_t(m_nodes.size());
            m_nodes.push_back({});
            m_shapes.push_back({ node, m_shapes[std::size_t(node)].depth + 1, c.unicode() });
            setChild(node, c.unicode(), next);
        }
        node = next;
    }
    // An empty secret ends at the root and marks nothing, so the root's longest stays 0.
    if (node != 0)
        m_nodes[std::size_t(node)].longest = m_shapes[std::size_t(node)].depth;
}

void ZunoSecretSet::link()
{
    // Shallower nodes first: a node's failure link is shallower than itself. Ordered by depth in one
    // counting pass.
    std::vector<std::int32_t> atDepth;
    // atDepth[d + 1] counts the nodes of depth d, and the running sum gives where depth d starts.
    // For the root plus "ab" and "ac", counts [0,1,1,2] become [0,1,2,4]: the root goes to 0, 'a'
    // to 1, 'b' and 'c' to 2 and 3.
    for (const Shape &shape : m_shapes) {
        if (std::size_t(shape.depth) + 2 > atDepth.size())
            atDepth.resize(std::size_t(shape.depth) + 2, 0);
        ++atDepth[std::size_t(shape.depth) + 1];
    }
    for (std::size_t d = 1; d < atDepth.size(); ++d)
        atDepth[d] += atDepth[d - 1];
    std::vector<std::int32_t> order(m_shapes.size());
    for (std::size_t i = 0; i < m_shapes.size(); ++i)
        order[std::size_t(atDepth[std::size_t(m_shapes[i].depth)]++)] = std::int32_t(i);
    for (const std::int32_t index : order) {
        const Shape &shape = m_shapes[std::size_t(index)];
        Node &node = m_nodes[std::size_t(index)];
        if (shape.depth <= 1) {
            node.fail = 0;
        } else {
            // Tries the parent's failure node, then its failures in turn, for a child on this
            // node's character. Each of these is shallower than this node, so it is already
            // linked.
            std::int32_t fail = m_nodes[std::size_t(shape.parent)].fail;
            std::int32_t next = child(fail, shape.character);
            while (next < 0 && fail != 0) {
                fail = m_nodes[std::size_t(fail)].fail;
                next = child(fail, shape.character);
            }
            node.fail = next < 0 ? 0 : next;
        }
        // A node that ends no secret takes the longest of its failure node, which is a suffix of
        // it. A node that ends one keeps its own length, which is longer than any suffix.
        if (node.longest == 0 && index != 0)
            node.longest = m_nodes[std::size_t(node.fail)].longest;
    }
}

void ZunoSecretSet::forEachCovered(
    QStringView text, const std::function<void(qsizetype, qsizetype)> &covered) const
{
    if (isEmpty())
        return;
    std::int32_t state = 0;
    qsizetype begin = 0;
    qsizetype end = -1; // no stretch open
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        std::int32_t next = child(state, c);
        while (next < 0 && state != 0) {
            state = m_nodes[std::size_t(state)].fail;
            next = child(state, c);
        }
        state = next < 0 ? 0 : next;
        const std::int32_t longest = m_nodes[std::size_t(state)].longest;
        if (longest == 0)
            continue;
        // Where the longest secret ending at i begins. Shorter secrets ending at i lie inside it.
        const qsizetype start = i + 1 - longest;
        // Overlaps merge. With "bc" and "abcd" in "abcd", i = 2 opens [1, 3), then i = 3 gives
        // start 0 < 3, so the stretch becomes [0, 4). Stretches that only touch (start == end) are
        // reported apart.
        if (end >= 0 && start < end) {
            begin = std::min(begin, start);
            end = i + 1;
            continue;
        }
        if (end >= 0)
            covered(begin, end);
        begin = start;
        end = i + 1;
    }
    // Reports the stretch still open when the text ends.
    if (end >= 0)
        covered(begin, end);
}

/*
 * Turns one Oracle text into SQLite statements by way of tokens, a tree nested by parentheses, and
 * text again. Each level of the tree has its names rewritten, then its (+) conditions turned into
 * LEFT JOINs, with inner levels done before the level that holds them. Rendering comes last and
 * writes "?" for a parameter while listing its name, so the list follows the final order of the
 * text. A BEGIN block is cut at its semicolons and yields a statement per call or data change,
 * while SET ROLE is matched on the raw text before any tokenizing. What cannot be carried over is
 * refused through throwUntranslatable.
 */
#include "db/OracleDialect.h"

#include "db/OracleTokenizer.h"
#include "db/SqlLiteral.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace agregar::db {

namespace {

// A token, or a parenthesised group holding the tokens between its parentheses.
struct Node
{
    OracleToken token; // a group keeps its opening parenthesis here
    bool isGroup = false;
    std::vector<Node> children;
    // The closing parenthesis gets no node of its own, so the space in front of it is kept here
    // for render.
    QString spaceBeforeClose;
};
using Nodes = std::vector<Node>;
using Tokens = std::span<const OracleToken>;

// Stands for "no position", both for a table not found in a FROM list and for a query block not
// yet started.
constexpr size_t npos = size_t(-1);

// The comparison is exact, so word must be given in upper case, as the tokenizer keeps unquoted
// names. A quoted "FROM" has another token kind and never passes for the keyword.
bool isWord(const OracleToken &token, const char *word)
{
    return token.kind == OracleTokenKind::Word && token.text == QLatin1String(word);
}

bool isSymbol(const OracleToken &token, const char *symbol)
{
    return token.kind == OracleTokenKind::Symbol && token.text == QLatin1String(symbol);
}

bool isWord(const Node &node, const char *word)
{
    return !node.isGroup && isWord(node.token, word);
}

// A group carries "(" as its own token; without the isGroup test a whole group would pass for a
// bare symbol.
bool isSymbol(const Node &node, const char *symbol)
{
    return !node.isGroup && isSymbol(node.token, symbol);
}

bool isAnyWord(const Node &node, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&node](const char *word) { return isWord(node, word); });
}

bool isPlainWord(const Node &node)
{
    return !node.isGroup && node.token.kind == OracleTokenKind::Word;
}

bool isName(const Node &node)
{
    return isPlainWord(node) || (!node.isGroup && node.token.kind == OracleTokenKind::QuotedName);
}

// The tokenizer knows nothing of (+) as a unit: it reaches the tree as a group whose single child
// is the symbol +.
bool isOuterJoinMarker(const Node &node)
{
    return node.isGroup && node.children.size() == 1 && isSymbol(node.children.front(), "+");
}

bool isSubquery(const Node &node)
{
    return node.isGroup && !node.children.empty() && isWord(node.children.front(), "SELECT");
}

// Oracle compares unquoted names upper-cased (as the tokenizer keeps them) and quoted ones as written.
QString nameKey(const Node &node)
{
    // EMP and "EMP" give the same key, "emp" a different one, and a doubled quote inside a quoted
    // name counts as one.
    if (node.token.kind != OracleTokenKind::QuotedName)
        return node.token.text;
    return node.token.text.mid(1, node.token.text.size() - 2)
        .replace(QLatin1String("\"\""), QLatin1String("\""));
}

Node word(const QString &text, const QString &spaceBefore = QStringLiteral(" "))
{
    Node node;
    node.token = { OracleTokenKind::Word, text, spaceBefore };
    return node;
}

Node comma()
{
    Node node;
    node.token = { OracleTokenKind::Symbol, QStringLiteral(","), {} };
    return node;
}

Node emptyGroup()
{
    Node node;
    node.token = { OracleTokenKind::Symbol, QStringLiteral("("), {} };
    node.isGroup = true;
    return node;
}

// Open groups wait on a stack and move into their parent when their parenthesis closes, so a
// finished tree owns all its nodes.
Nodes buildTree(Tokens tokens)
{
    Nodes top;
    std::vector<Node> open;
    const auto innermost = [&]() -> Nodes & { return open.empty() ? top : open.back().children; };
    for (const OracleToken &token : tokens) {
        if (isSymbol(token, "(")) {
            Node group;
            group.token = token;
            group.isGroup = true;
            open.push_back(std::move(group));
        } else if (isSymbol(token, ")")) {
            if (open.empty())
                throwUntranslatable(
                    QStringLiteral("a parenthesis is closed that was never opened"), token.line);
            // The group has to leave the stack before innermost() is asked again, or it would be
            // filed under itself instead of under its parent.
            Node group = std::move(open.back());
            open.pop_back();
            group.spaceBeforeClose = token.spaceBefore;
            innermost().push_back(std::move(group));
        } else {
            Node leaf;
            leaf.token = token;
            innermost().push_back(std::move(leaf));
        }
    }
    if (!open.empty())
        throwUntranslatable(QStringLiteral("a parenthesis is never closed"), open.back().token.line);
    return top;
}

// Looks at this level alone, since words inside a group are its children. Returns end when nothing
// matches, which callers use as the "not found" test and as the limit of a clause.
size_t findWord(const Nodes &nodes, size_t begin, size_t end, std::initializer_list<const char *> words)
{
    for (size_t i = begin; i < end; ++i) {
        if (isAnyWord(nodes[i], words))
            return i;
    }
    return end;
}

// One past the last part of the dotted name A.B.C that starts at begin.
size_t dottedNameEnd(const Nodes &nodes, size_t begin)
{
    // For A.B.C at position 0 the nodes are A . B . C, and the result is 5. A dot followed by a
    // quoted name or a group ends the name before that dot.
    size_t end = begin + 1;
    while (end + 1 < nodes.size() && isSymbol(nodes[end], ".") && isPlainWord(nodes[end + 1]))
        end += 2;
    return end;
}

// SCHEMA.PACKAGE.ROUTINE becomes the single name SCHEMA__PACKAGE__ROUTINE.
Node joinedName(const Nodes &nodes, size_t begin, size_t end, const QString &spaceBefore)
{
    QStringList parts;
    // Names and dots alternate, so a step of two takes the names and skips the dots.
    for (size_t i = begin; i < end; i += 2)
        parts << nodes[i].token.text;
    return word(parts.join(QLatin1String("__")), spaceBefore);
}

bool startsErpQualifiedName(const Nodes &nodes, size_t i)
{
    return i + 2 < nodes.size() && isPlainWord(nodes[i]) && erpSchemas().contains(nodes[i].token.text)
        && isSymbol(nodes[i + 1], ".") && isPlainWord(nodes[i + 2]);
}

// Oracle's USER and SYSDATE are functions called without parentheses.
QString pseudoColumnFunction(const Node &node)
{
    if (isWord(node, "USER"))
        return QStringLiteral("ORA_USER");
    if (isWord(node, "SYSDATE"))
        return QStringLiteral("ORA_SYSDATE");
    return {};
}

// Whether the next name of a query level names a table: after FROM, JOIN, INTO, UPDATE, DELETE,
// or a comma of a FROM list.
class TablePosition
{
public:
    bool reached() const { return m_reached; }

    // Must see the nodes of one level in order, as the answer holds just for the node that
    // follows. In "FROM A, B" FROM sets both flags, A clears m_reached but leaves m_inFromList,
    // and the comma sets m_reached again. In "SELECT A, B" the comma finds m_inFromList false and
    // changes nothing.
    void pass(const Node &node)
    {
        if (isWord(node, "FROM")) {
            m_inFromList = true;
            m_reached = true;
        } else if (isAnyWord(node, { "JOIN", "INTO", "UPDATE", "DELETE" })
            || (m_inFromList && isSymbol(node, ","))) {
            m_reached = true;
        } else {
            // These words end the FROM list; otherwise the commas of a later ORDER BY or SET would
            // announce tables.
            if (isAnyWord(node,
                    { "WHERE", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "UNION", "INTERSECT", "MINUS",
                        "EXCEPT", "SELECT", "SET", "VALUES" }))
                m_inFromList = false;
            m_reached = false;
        }
    }

private:
    bool m_inFromList = false;
    bool m_reached = false;
};

// Joins the dotted names of the ERP schemas and gives the parentheses SQLite needs to a routine
// called without them. In an expression VORTA.PKG.FN becomes VORTA__PKG__FN(), while after FROM
// the name VORTA.T becomes VORTA__T with nothing added, because there it is a table.
void rewriteNames(Nodes &nodes)
{
    Nodes rewritten;
    TablePosition tablePosition;
    for (size_t i = 0; i < nodes.size();) {
        // Looks back in rewritten, not in nodes, whose earlier entries may already have been moved
        // out. A column such as T.USER is qualified and so stays a column.
        const bool qualified = !rewritten.empty() && isSymbol(rewritten.back(), ".");
        const bool qualifies = i + 1 < nodes.size() && isSymbol(nodes[i + 1], ".");
        const QString pseudoColumn = pseudoColumnFunction(nodes[i]);
        if (!qualified && startsErpQualifiedName(nodes, i)) {
            const size_t end = dottedNameEnd(nodes, i);
            const bool isTable = tablePosition.reached();
            const bool hasArguments = end < nodes.size() && nodes[end].isGroup;
            rewritten.push_back(joinedName(nodes, i, end, nodes[i].token.spaceBefore));
            // When a group follows, it is the argument list and is copied by the next pass of the
            // loop. After INTO the group is a column list, and a table gets no parentheses either
            // way.
            if (!isTable && !hasArguments)
                rewritten.push_back(emptyGroup());
            i = end;
        } else if (!qualified && !qualifies && !pseudoColumn.isEmpty()) {
            rewritten.push_back(word(pseudoColumn, nodes[i].token.spaceBefore));
            rewritten.push_back(emptyGroup());
            ++i;
        } else {
            rewritten.push_back(std::move(nodes[i]));
            ++i;
        }
        tablePosition.pass(rewritten.back());
    }
    nodes = std::move(rewritten);
}

// The conditions ANDed at the top level of a WHERE clause. The AND of a BETWEEN, and those
// inside a CASE, belong to their condition.
struct Conditions
{
    // Starts with one empty condition so that back() is valid from the first node on. An empty
    // clause therefore gives one empty condition, not none.
    std::vector<Nodes> conjuncts = std::vector<Nodes>(1);
    bool orAtTopLevel = false;
};

// "A = 1 AND B BETWEEN 2 AND 3 AND C = 4" gives three conditions: BETWEEN sets betweenOpen, the
// next AND clears it and stays in the text, and the one after that splits. ANDs within parentheses
// are out of sight in a group. OR does not split; it is only reported, and the caller decides
// whether that matters.
Conditions splitConditions(const Nodes &nodes, size_t begin, size_t end)
{
    Conditions conditions;
    int caseDepth = 0;
    bool betweenOpen = false;
    for (size_t i = begin; i < end; ++i) {
        const Node &node = nodes[i];
        if (isWord(node, "CASE")) {
            ++caseDepth;
        } else if (isWord(node, "END") && caseDepth > 0) {
            --caseDepth;
        } else if (caseDepth == 0 && isWord(node, "BETWEEN")) {
            betweenOpen = true;
        } else if (caseDepth == 0 && isWord(node, "OR")) {
            conditions.orAtTopLevel = true;
        } else if (caseDepth == 0 && isWord(node, "AND")) {
            if (!betweenOpen) {
                conditions.conjuncts.emplace_back();
                continue;
            }
            betweenOpen = false;
        }
        conditions.conjuncts.back().push_back(node);
    }
    return conditions;
}

bool hasOuterJoinMarker(const Nodes &condition)
{
    return std::any_of(condition.begin(), condition.end(), isOuterJoinMarker);
}

// The table whose columns carry (+) in a condition; empty when none does.
QString optionalTableOf(const Nodes &condition)
{
    // In T.COL(+) the marker at i has the column at i - 1, the dot at i - 2 and the table at i -
    // 3. Markers deeper down, as in NVL(T.COL(+), 0), are not seen here and are refused later by
    // ensureNoOuterJoinMarkers.
    QString table;
    for (size_t i = 0; i < condition.size(); ++i) {
        if (!isOuterJoinMarker(condition[i]))
            continue;
        const int line = condition[i].token.line;
        if (i < 3 || !isName(condition[i - 1]) || !isSymbol(condition[i - 2], ".")
            || !isName(condition[i - 3]))
            throwUntranslatable(QStringLiteral("(+) must follow a column qualified by its table"), line);
        const QString qualifier = nameKey(condition[i - 3]);
        if (!table.isEmpty() && table != qualifier)
            throwUntranslatable(QStringLiteral("(+) marks columns of two tables in one condition"), line);
        table = qualifier;
    }
    return table;
}

// The qualifiers of the columns a condition reads, subqueries aside (their names are their own).
void collectQualifiers(const Nodes &nodes, QSet<QString> &qualifiers)
{
    // Only the first part of a dotted name counts, so A.B.C yields A. Arguments of functions are
    // searched too, because a column read there makes the condition depend on its table just the
    // same.
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].isGroup && !isSubquery(nodes[i]))
            collectQualifiers(nodes[i].children, qualifiers);
        const bool qualifiesNext = i + 1 < nodes.size() && isSymbol(nodes[i + 1], ".");
        const bool isQualified = i > 0 && isSymbol(nodes[i - 1], ".");
        if (isName(nodes[i]) && qualifiesNext && !isQualified)
            qualifiers.insert(nameKey(nodes[i]));
    }
}

struct FromItem
{
    Nodes nodes;
    QString reference; // the alias, or the table's own name when it has none
};

std::vector<FromItem> splitFromList(const Nodes &nodes, size_t begin, size_t end, int line)
{
    std::vector<FromItem> items(1);
    for (size_t i = begin; i < end; ++i) {
        if (isSymbol(nodes[i], ","))
            items.emplace_back();
        else
            items.back().nodes.push_back(nodes[i]);
    }
    for (FromItem &item : items) {
        if (item.nodes.empty())
            throwUntranslatable(QStringLiteral("the FROM list has an empty entry"), line);
        if (findWord(item.nodes, 0, item.nodes.size(), { "JOIN" }) != item.nodes.size())
            throwUntranslatable(QStringLiteral("(+) cannot be combined with JOIN in one FROM clause"), line);
        // The last node decides: "EMP E" is known as E and "(SELECT ...) X" as X. A subquery
        // without alias ends in a group and keeps an empty reference, so no condition can name it.
        if (isName(item.nodes.back()))
            item.reference = nameKey(item.nodes.back());
    }
    return items;
}

size_t findFromItem(const std::vector<FromItem> &items, const QString &reference)
{
    const auto found = std::find_if(items.begin(), items.end(),
        [&reference](const FromItem &item) { return item.reference == reference; });
    return found == items.end() ? npos : size_t(found - items.begin());
}

// The piece must not be empty, as its first node is changed. That node's old spacing belonged to
// its former place, perhaps right after a comma with no space at all, and would run it into the
// word now before it.
void appendPiece(Nodes &out, Nodes piece)
{
    piece.front().token.spaceBefore = QStringLiteral(" ");
    std::move(piece.begin(), piece.end(), std::back_inserter(out));
}

void appendAndJoined(Nodes &out, std::vector<Nodes> conditions)
{
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i > 0)
            out.push_back(word(QStringLiteral("AND"), QStringLiteral("\n   ")));
        appendPiece(out, std::move(conditions[i]));
    }
}

// A comma-joined FROM list with (+) conditions, as the same tables joined with LEFT JOIN.
class OuterJoinRewrite
{
public:
    OuterJoinRewrite(std::vector<FromItem> items, int line)
        : m_items(std::move(items))
        , m_line(line)
    {
    }

    // With "FROM A, B", the condition A.ID = B.ID(+) is filed under B (index 1) as A.ID = B.ID,
    // and B is noted as depending on A (index 0). A condition like B.X(+) = 1 depends on no other
    // table but still goes to the ON clause; in WHERE it would drop the rows for which B has no
    // match.
    void addCondition(Nodes condition)
    {
        if (condition.empty())
            throwUntranslatable(QStringLiteral("the WHERE clause has an empty condition"), m_line);
        const QString optionalTable = optionalTableOf(condition);
        if (optionalTable.isEmpty()) {
            m_filters.push_back(std::move(condition));
            return;
        }
        const size_t optional = findFromItem(m_items, optionalTable);
        if (optional == npos)
            throwUntranslatable(QStringLiteral("(+) marks a table that is not in the FROM list"), m_line);
        QSet<QString> qualifiers;
        collectQualifiers(condition, qualifiers);
        for (const QString &qualifier : std::as_const(qualifiers)) {
            // A qualifier outside this FROM list, such as a table of an enclosing query, sets no
            // order and is passed over. The optional table itself is left out as well, since a
            // table waiting for itself could never be placed.
            const size_t referenced = findFromItem(m_items, qualifier);
            if (referenced != npos && referenced != optional)
                m_dependencies[optional].insert(referenced);
        }
        // The markers may go only after optionalTableOf has read them.
        std::erase_if(condition, isOuterJoinMarker);
        m_onConditions[optional].push_back(std::move(condition));
    }

    // The new FROM list, and the WHERE clause of the conditions that filter after the joins.
    Nodes fromAndWhere()
    {
        // "FROM A, B WHERE A.ID = B.ID(+) AND A.X = 1" comes out as A LEFT JOIN B ON A.ID = B.ID
        // WHERE A.X = 1. The stored items and conditions are moved into the result, so this can be
        // called once per object.
        Nodes out;
        const std::vector<size_t> order = joinOrder();
        for (size_t k = 0; k < order.size(); ++k) {
            FromItem &item = m_items[order[k]];
            const auto on = m_onConditions.find(order[k]);
            if (on == m_onConditions.end()) {
                // joinOrder puts the tables without ON conditions first, so commas stand only
                // between those. SQLite groups commas and joins from left to right, which lets an
                // ON clause read any table listed before it.
                if (k > 0)
                    out.push_back(comma());
                appendPiece(out, std::move(item.nodes));
                continue;
            }
            out.push_back(word(QStringLiteral("LEFT"), QStringLiteral("\n  ")));
            out.push_back(word(QStringLiteral("JOIN")));
            appendPiece(out, std::move(item.nodes));
            out.push_back(word(QStringLiteral("ON")));
            appendAndJoined(out, std::move(on->second));
        }
        // When every condition moved into an ON clause, no WHERE is written, since an empty one
        // would be a syntax error.
        if (!m_filters.empty()) {
            out.push_back(word(QStringLiteral("WHERE"), QStringLiteral("\n")));
            appendAndJoined(out, std::move(m_filters));
        }
        return out;
    }

private:
    // The tables without (+) in their original order, then each optional table after every table
    // its ON clause reads.
    std::vector<size_t> joinOrder() const
    {
        std::vector<size_t> order;
        std::vector<bool> placed(m_items.size(), false);
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (!m_onConditions.contains(i)) {
                order.push_back(i);
                placed[i] = true;
            }
        }
        if (order.empty())
            throwUntranslatable(QStringLiteral("(+) makes every table of the FROM list optional"), m_line);
        // Each round places the first optional table whose needed tables are all placed. For "FROM
        // C, B, A" with A.ID = B.AID(+) and B.ID = C.BID(+), A (2) is placed at once, C (0) has to
        // wait for B, B (1) follows, then C: 2, 1, 0. A round that finds none means a circle, and
        // throwing there keeps the loop from running forever.
        while (order.size() < m_items.size()) {
            const auto ready
                = std::find_if(m_onConditions.begin(), m_onConditions.end(), [&](const auto &entry) {
                      const auto needed = m_dependencies.find(entry.first);
                      return !placed[entry.first]
                          && (needed == m_dependencies.end()
                              || std::all_of(needed->second.begin(), needed->second.end(),
                                  [&placed](size_t table) { return placed[table]; }));
                  });
            if (ready == m_onConditions.end())
                throwUntranslatable(
                    QStringLiteral("(+) makes tables optional to each other in a circle"), m_line);
            order.push_back(ready->first);
            placed[ready->first] = true;
        }
        return order;
    }

    std::vector<FromItem> m_items;
    int m_line;
    // Keyed by position in m_items. Having an entry here is what makes a table optional.
    std::map<size_t, std::vector<Nodes>> m_onConditions;
    // For an optional table, the positions of the tables its ON clause reads; a table that reads
    // no other has no entry.
    std::map<size_t, std::set<size_t>> m_dependencies;
    std::vector<Nodes> m_filters;
};

// begin is at the SELECT and end one past the block. A block without WHERE, or with no marker
// among its conditions, is left exactly as it was, joins and ORs included; the restrictions on OR
// and JOIN apply only once a marker is found.
void rewriteBlockOuterJoins(Nodes &nodes, size_t begin, size_t end)
{
    const size_t from = findWord(nodes, begin, end, { "FROM" });
    const size_t where = findWord(nodes, from, end, { "WHERE" });
    if (where == end)
        return;
    const size_t whereEnd
        = findWord(nodes, where + 1, end, { "GROUP", "ORDER", "HAVING", "CONNECT", "START" });
    Conditions conditions = splitConditions(nodes, where + 1, whereEnd);
    if (std::none_of(conditions.conjuncts.begin(), conditions.conjuncts.end(), hasOuterJoinMarker))
        return;
    const int line = nodes[where].token.line;
    // Moving one side of an OR into an ON clause would change which rows the query returns.
    if (conditions.orAtTopLevel)
        throwUntranslatable(QStringLiteral("(+) in a WHERE clause that joins conditions with OR"), line);
    OuterJoinRewrite rewrite(splitFromList(nodes, from + 1, where, line), line);
    for (Nodes &condition : conditions.conjuncts)
        rewrite.addCondition(std::move(condition));
    const Nodes fromAndWhere = rewrite.fromAndWhere();
    // FROM itself stays. What goes is everything after it up to GROUP, ORDER or the like, the old
    // WHERE included, which fromAndWhere writes anew if it is still needed.
    nodes.erase(nodes.begin() + from + 1, nodes.begin() + whereEnd);
    nodes.insert(nodes.begin() + from + 1, fromAndWhere.begin(), fromAndWhere.end());
}

// Each SELECT of a query level, up to the set operator that ends it, is one query block with its
// own FROM and WHERE.
void rewriteOuterJoins(Nodes &nodes)
{
    std::vector<std::pair<size_t, size_t>> blocks;
    size_t blockStart = npos;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (isWord(nodes[i], "SELECT") && blockStart == npos) {
            blockStart = i;
        } else if (isAnyWord(nodes[i], { "UNION", "INTERSECT", "MINUS", "EXCEPT" }) && blockStart != npos) {
            blocks.emplace_back(blockStart, i);
            blockStart = npos;
        }
    }
    if (blockStart != npos)
        blocks.emplace_back(blockStart, nodes.size());
    // From the last block back, so that a rewrite leaves the positions of earlier blocks valid.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block)
        rewriteBlockOuterJoins(nodes, block->first, block->second);
}

// Groups come first, so a subquery is finished before the outer join step moves it about as part
// of a FROM entry or a condition. Names come before joins, so that step meets an ERP table or
// routine as one word.
void translateLevel(Nodes &nodes)
{
    for (Node &node : nodes) {
        if (node.isGroup)
            translateLevel(node.children);
    }
    rewriteNames(nodes);
    rewriteOuterJoins(nodes);
}

// Runs after the rewrite and catches the markers it did not take up: those inside a function's
// arguments, in an explicit ON clause, or in the WHERE of an UPDATE or DELETE, which forms no
// SELECT block.
void ensureNoOuterJoinMarkers(const Nodes &nodes)
{
    for (const Node &node : nodes) {
        if (isOuterJoinMarker(node))
            throwUntranslatable(
                QStringLiteral("(+) stands where it cannot become a LEFT JOIN"), node.token.line);
        ensureNoOuterJoinMarkers(node.children);
    }
}

// Oracle lets DELETE name its table without FROM.
void addFromToBareDelete(Nodes &nodes)
{
    if (!nodes.empty() && isWord(nodes.front(), "DELETE") && (nodes.size() < 2 || !isWord(nodes[1], "FROM")))
        nodes.insert(nodes.begin() + 1, word(QStringLiteral("FROM")));
}

// Oracle allows "#" inside an unquoted name, where SQLite would read the start of a parameter.
QString sqliteName(const QString &word)
{
    return word.contains(QLatin1Char('#')) ? QLatin1Char('"') + word + QLatin1Char('"') : word;
}

// Appends to statement as it walks, so nested groups share one text and one parameter list. A
// parameter used twice gives two "?" and is listed twice. As conditions may have changed places by
// now, the names can be collected only here and not from the original text.
void render(const Nodes &nodes, SqliteStatement &statement)
{
    for (const Node &node : nodes) {
        statement.sql += node.token.spaceBefore;
        if (node.isGroup) {
            statement.sql += QLatin1Char('(');
            render(node.children, statement);
            statement.sql += node.spaceBeforeClose;
            statement.sql += QLatin1Char(')');
        } else if (node.token.kind == OracleTokenKind::Parameter) {
            statement.sql += QLatin1Char('?');
            statement.parameterNames << node.token.text;
        } else if (node.token.kind == OracleTokenKind::Word) {
            statement.sql += sqliteName(node.token.text);
        } else {
            statement.sql += node.token.text;
        }
    }
}

// The marker check has to follow translateLevel, which removes the markers it can handle, and come
// before render, which would write the rest out as plain text.
SqliteStatement translateNodes(Nodes nodes)
{
    addFromToBareDelete(nodes);
    translateLevel(nodes);
    ensureNoOuterJoinMarkers(nodes);
    SqliteStatement statement;
    render(nodes, statement);
    statement.sql = statement.sql.trimmed();
    return statement;
}

SqliteStatement translatePlainStatement(Tokens tokens)
{
    // One closing semicolon is accepted. A second one is then found by the loop below and refused,
    // and a text of nothing but ";" counts as empty.
    if (!tokens.empty() && isSymbol(tokens.back(), ";"))
        tokens = tokens.first(tokens.size() - 1);
    if (tokens.empty())
        throwUntranslatable(QStringLiteral("the statement is empty"));
    for (const OracleToken &token : tokens) {
        if (isSymbol(token, ";"))
            throwUntranslatable(QStringLiteral("the text holds more than one statement"), token.line);
    }
    return translateNodes(buildTree(tokens));
}

// A procedure call "A.B(args)" or "A.B" runs as the query "SELECT A__B(args)".
Nodes procedureCallAsQuery(Nodes call)
{
    // nameEnd is 0 when the statement does not start with a plain word. Apart from the name, one
    // argument group may follow and nothing else: "A.B(1) X" has five nodes where 3 + 1 are
    // allowed, so it is refused, as is a SELECT or an IF.
    const size_t nameEnd = isPlainWord(call.front()) ? dottedNameEnd(call, 0) : 0;
    const bool hasArguments = nameEnd < call.size() && call[nameEnd].isGroup;
    if (nameEnd == 0 || call.size() != nameEnd + (hasArguments ? 1 : 0))
        throwUntranslatable(
            QStringLiteral(
                "a BEGIN ... END block may only hold calls, INSERT, UPDATE, DELETE, COMMIT and NULL"),
            call.front().token.line);
    // Any dotted name is joined here, whether or not it starts with an ERP schema. The later
    // rewriteNames finds no dot left in it and does not join it again.
    Nodes query { word(QStringLiteral("SELECT"), {}), joinedName(call, 0, nameEnd, QStringLiteral(" ")) };
    query.push_back(hasArguments ? std::move(call[nameEnd]) : emptyGroup());
    return query;
}

SqliteStatement translateBlockStatement(Tokens statement)
{
    Nodes nodes = buildTree(statement);
    if (isAnyWord(nodes.front(), { "INSERT", "UPDATE", "DELETE" }))
        return translateNodes(std::move(nodes));
    return translateNodes(procedureCallAsQuery(std::move(nodes)));
}

// The caller runs the block's statements in one transaction and commits it, so COMMIT has
// nothing left to do; NULL never had.
bool isDroppedFromBlock(Tokens statement)
{
    // Only the bare word is dropped; "COMMIT WORK" has two tokens and is refused as an unknown
    // form of call.
    return statement.size() == 1
        && (isWord(statement.front(), "COMMIT") || isWord(statement.front(), "NULL"));
}

// The caller has checked that the first token is BEGIN, so tokens is not empty.
SqliteTranslation translateBlock(Tokens tokens)
{
    size_t end = tokens.size();
    if (isSymbol(tokens[end - 1], ";"))
        --end;
    if (end < 2 || !isWord(tokens[end - 1], "END"))
        throwUntranslatable(QStringLiteral("the BEGIN block has no END"));
    // Leaves out BEGIN and END: in "BEGIN P; END;" end is 4 after the last semicolon is dropped,
    // and the body is the two tokens "P ;".
    const Tokens body = tokens.subspan(1, end - 2);

    SqliteTranslation translation;
    translation.isBlock = true;
    size_t statementStart = 0;
    // Runs one step past the body so that a last statement without semicolon is taken too. When
    // there is a semicolon, that step gives an empty piece, which is skipped. A block of only
    // COMMIT and NULL ends with no statements at all.
    for (size_t i = 0; i <= body.size(); ++i) {
        if (i < body.size() && !isSymbol(body[i], ";"))
            continue;
        const Tokens statement = body.subspan(statementStart, i - statementStart);
        statementStart = i + 1;
        if (!statement.empty() && !isDroppedFromBlock(statement))
            translation.statements << translateBlockStatement(statement);
    }
    return translation;
}

QString unquoted(const QString &name)
{
    return name.startsWith(QLatin1Char('"')) ? name.mid(1, name.size() - 2) : name;
}

bool isSetRole(const QString &oracleSql)
{
    // Tests just the opening words, so a malformed SET ROLE still gets the error about its own
    // form and never reaches the tokenizer.
    static const QRegularExpression start(
        QStringLiteral(R"(^\s*SET\s+ROLE\b)"), QRegularExpression::CaseInsensitiveOption);
    return start.match(oracleSql).hasMatch();
}

// Read from the raw text, so that no character of the password is taken for syntax.
SqliteStatement setRoleAsQuery(const QString &oracleSql)
{
    static const QRegularExpression form(
        QStringLiteral(
            R"(^\s*SET\s+ROLE\s+("[^"]+"|[\w$#]+)\s+IDENTIFIED\s+BY\s+("[^"]*"|[^\s;"]+)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(oracleSql);
    if (!match.hasMatch())
        throwUntranslatable(QStringLiteral("SET ROLE must read SET ROLE role IDENTIFIED BY password"));
    const QString role = match.captured(1);
    // An unquoted role is upper-cased as Oracle does with names, while the password keeps its case
    // with or without quotes.
    const QString roleName = role.startsWith(QLatin1Char('"')) ? unquoted(role) : role.toUpper();
    const QString password = unquoted(match.captured(2));
    // The two-argument arg() fills both places in one pass, so a "%2" within the role name stays
    // text; two chained calls would replace it.
    return { QStringLiteral("SELECT ORA_SET_ROLE(%1, %2)")
                 .arg(sqlStringLiteral(roleName), sqlStringLiteral(password)),
        {} };
}

} // namespace

SqliteTranslation translateOracleToSqlite(const QString &oracleSql)
{
    if (isSetRole(oracleSql))
        return { { setRoleAsQuery(oracleSql) }, false };
    // The spans handed on only view this vector, so it has to live until the translation is done.
    const std::vector<OracleToken> tokens = tokenizeOracle(oracleSql);
    if (!tokens.empty() && isWord(tokens.front(), "BEGIN"))
        return translateBlock(tokens);
    return { { translatePlainStatement(tokens) }, false };
}

// Kept in upper case because startsErpQualifiedName compares them exactly with the tokenizer's
// upper-cased words. A schema missing here keeps its dotted names unchanged outside of block
// calls.
const QStringList &erpSchemas()
{
    static const QStringList schemas
        = { QStringLiteral("VORTA"), QStringLiteral("VORTA_FIS"), QStringLiteral("VORTA_VEN"),
              QStringLiteral("VORTA_FIN"), QStringLiteral("VORTA_MAT"), QStringLiteral("VORTA_PEC") };
    return schemas;
}

} // namespace agregar::db

#pragma once

namespace agregar::db {

class DatabaseConnection;

// While it lives, every statement on the connection reads the database as it stood at the first
// read: one export reads one moment of a database the ERP keeps writing, so its headers and items
// agree. SQLite (embedded, or behind ODBC) keeps one read transaction; Oracle gets SET TRANSACTION
// READ ONLY, its statement-level consistency widened to the transaction. Nothing may be written
// meanwhile (Oracle refuses it). Ended when destroyed. Throws DatabaseError when it cannot begin.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(DatabaseConnection &connection);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    DatabaseConnection &m_connection;
};

} // namespace agregar::db

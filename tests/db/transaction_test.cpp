#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "common/encoding.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/sql_text.h"
#include "db/transaction.h"
#include "db_test_support.h"

namespace print::db {
namespace {

using test::DatabaseTest;

class TransactionTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(sqlca.execute("CREATE TABLE t_item (k VARCHAR(20) NOT NULL PRIMARY KEY, "
                                "v VARCHAR(200), n NUMERIC(12, 2), d DATE, ts TIMESTAMP)"),
                  0)
            << sqlca.sqlErrText();
        ASSERT_EQ(sqlca.commit(), 0) << sqlca.sqlErrText();
    }

    long count(Transaction& t, const std::string& where = "1 = 1") {
        std::vector<Value> row;
        EXPECT_EQ(
            t.selectInto("SELECT count(*) FROM t_item WHERE " + where, {}, row, {ValueType::Long}),
            0)
            << t.sqlErrText();
        return row.empty() ? -1 : static_cast<long>(row[0].asLong());
    }
};

TEST_P(TransactionTest, StatusCodesOfEachStatementKind) {
    EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k, v) VALUES (:k, :v)", {"a", "first"}), 0);
    EXPECT_EQ(sqlca.sqlNRows(), 1);

    std::vector<Value> row;
    EXPECT_EQ(sqlca.selectInto("SELECT v FROM t_item WHERE k = :k", {"a"}, row), 0);
    EXPECT_EQ(row, std::vector<Value>{Value("first")});
    EXPECT_EQ(sqlca.selectInto("SELECT v FROM t_item WHERE k = :k", {"none"}, row), 100);
    EXPECT_EQ(row, std::vector<Value>{Value("first")}) << "no row leaves the variables alone";

    EXPECT_EQ(sqlca.execute("UPDATE t_item SET v = :v WHERE k = :k", {"x", "none"}), 100);
    EXPECT_EQ(sqlca.sqlNRows(), 0);
    EXPECT_EQ(sqlca.execute("DELETE FROM t_item WHERE k = :k", {"none"}), 100);
    EXPECT_EQ(sqlca.execute("UPDATE t_item SET v = :v WHERE k = :k", {"second", "a"}), 0);
    EXPECT_EQ(sqlca.sqlNRows(), 1);

    EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES (:k)", {"a"}), -1);
    EXPECT_NE(sqlca.sqlDbCode(), 0);
    EXPECT_FALSE(sqlca.sqlErrText().empty());

    EXPECT_EQ(sqlca.execute("SELEC nothing"), -1);
    EXPECT_NE(sqlca.sqlErrText().find("syntax"), std::string::npos) << sqlca.sqlErrText();
    EXPECT_EQ(sqlca.selectInto("SELECT v FROM no_such_table", {}, row), -1);
    EXPECT_FALSE(sqlca.sqlErrText().empty());

    EXPECT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(sqlca.sqlCode(), 0) << "a good statement clears the previous error";
}

TEST_P(TransactionTest, NoRowTouchedIsToldByTheCountNotByTheFirstWord) {
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('a')"), 0);
    EXPECT_EQ(sqlca.execute("WITH w AS (SELECT 'none' AS k) UPDATE t_item SET v = 'x' "
                            "WHERE k IN (SELECT k FROM w)"),
              100);
    EXPECT_EQ(sqlca.execute("WITH w (k) AS (SELECT 'none') DELETE FROM t_item "
                            "WHERE k IN (SELECT k FROM w)"),
              100);
    EXPECT_EQ(sqlca.execute("WITH w AS (SELECT 'a' AS k) UPDATE t_item SET v = 'x' "
                            "WHERE k IN (SELECT k FROM w)"),
              0);
    EXPECT_EQ(sqlca.sqlNRows(), 1);
    // An INSERT that adds no row has not failed to find one.
    EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k) SELECT k FROM t_item WHERE 1 = 0"), 0);

    // Transaction control written as a statement does what commit() and rollback() do.
    EXPECT_EQ(sqlca.execute("COMMIT"), 0) << sqlca.sqlErrText();
    EXPECT_FALSE(sqlca.inTransaction());
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('b')"), 0);
    EXPECT_EQ(sqlca.execute("ROLLBACK"), 0) << sqlca.sqlErrText();
    EXPECT_FALSE(sqlca.inTransaction());
    Transaction other = connected();
    EXPECT_EQ(count(other), 1);
}

TEST_P(TransactionTest, SelectIntoOfSeveralRowsIsAnErrorAndChangesNothing) {
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k, v) VALUES ('a', 'x'), ('b', 'x')"), 0);
    std::vector<Value> row{Value("before")};
    EXPECT_EQ(sqlca.selectInto("SELECT k FROM t_item WHERE v = :v", {"x"}, row), -1);
    EXPECT_EQ(sqlca.sqlErrText(), "SELECT INTO returned more than one row");
    EXPECT_EQ(row, std::vector<Value>{Value("before")});
    std::string blob = "before";
    EXPECT_EQ(sqlca.selectBlob("SELECT v FROM t_item", {}, blob), -1);
    EXPECT_EQ(sqlca.sqlErrText(), "SELECT INTO returned more than one row");
    EXPECT_EQ(blob, "before");
}

TEST_P(TransactionTest, ParametersAreStoredVerbatim) {
    const std::vector<std::string> values = {
        "O'Brien",
        "'; DROP TABLE t_item; --",
        "x' OR '1' = '1",
        "a \"quoted\" :name and ? and $1",
        "back\\slash \\' end",
        "供应商'结算\"单",
        "",
    };
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k, v) VALUES (:k, :v)",
                                {"k" + std::to_string(i), values[i]}),
                  0)
            << sqlca.sqlErrText();
    // A parameter with nothing around it to tell its type is text, in a transaction or not.
    std::vector<Value> echo;
    ASSERT_EQ(sqlca.selectInto("SELECT :v", {values[5]}, echo), 0) << sqlca.sqlErrText();
    EXPECT_EQ(echo, std::vector<Value>{Value(values[5])});
    ASSERT_EQ(sqlca.commit(), 0);
    ASSERT_EQ(sqlca.selectInto("SELECT :v", {values[0]}, echo), 0) << sqlca.sqlErrText();
    EXPECT_EQ(echo, std::vector<Value>{Value(values[0])});
    for (size_t i = 0; i < values.size(); ++i) {
        std::vector<Value> row;
        ASSERT_EQ(
            sqlca.selectInto("SELECT v FROM t_item WHERE k = :k", {"k" + std::to_string(i)}, row),
            0);
        EXPECT_EQ(row[0].toText(), values[i]);
        ASSERT_EQ(sqlca.selectInto("SELECT k FROM t_item WHERE v = :v", {values[i]}, row), 0)
            << "a value used as a condition matches itself only: " << values[i];
    }
    EXPECT_EQ(count(sqlca), static_cast<long>(values.size()));
}

TEST_P(TransactionTest, PlaceholdersOutsideCodeOnly) {
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k, v) VALUES (:k, ':v stays')", {"a"}), 0);
    std::vector<Value> row;
    // A name used twice takes one value; ':x' in a literal and in comments is text.
    ASSERT_EQ(sqlca.selectInto("SELECT v, ':x' /* :y */ FROM t_item -- :z\n"
                               "WHERE k = :k AND (k = :k OR v = ':k')",
                               {"a"}, row),
              0)
        << sqlca.sqlErrText();
    EXPECT_EQ(row, (std::vector<Value>{Value(":v stays"), Value(":x")}));

    EXPECT_EQ(sqlca.execute("UPDATE t_item SET v = :v WHERE k = :k", {"only one"}), -1);
    EXPECT_EQ(sqlca.sqlErrText(), "the statement has 2 parameters but 1 values were given");
}

// What each back end reads as a name, a comment or a slice holds no placeholder.
TEST_P(TransactionTest, ColonsInsideNamesCommentsAndSlicesAreNoPlaceholders) {
    std::vector<Value> row;
    if (GetParam() == Backend::Sqlite) {
        ASSERT_EQ(sqlca.execute("CREATE TABLE t_colon (\"a:b\" TEXT, \"c:d\" TEXT)"), 0);
        ASSERT_EQ(sqlca.execute("INSERT INTO t_colon VALUES (:a, :c)", {"x", "y"}), 0);
        EXPECT_EQ(sqlca.selectInto("SELECT [a:b], `c:d` FROM t_colon WHERE [a:b] = :a", {"x"}, row),
                  0)
            << sqlca.sqlErrText();
        EXPECT_EQ(row, (std::vector<Value>{Value("x"), Value("y")}));
    } else {
        EXPECT_EQ(sqlca.selectInto("SELECT array_length((ARRAY[10, 20, 30])[lo:hi], 1) "
                                   "/* outer /* inner :x */ :y */ "
                                   "FROM (SELECT CAST(:lo AS integer) AS lo, 3 AS hi) s",
                                   {Value(int64_t{2})}, row, {ValueType::Long}),
                  0)
            << sqlca.sqlErrText();
        EXPECT_EQ(row, std::vector<Value>{Value(int64_t{2})});
    }
}

TEST_P(TransactionTest, ValuesComeBackInTheirTypes) {
    Date day = *Date::fromYmd(2024, 2, 29);
    DateTime stamp{day, *Time::fromHms(23, 59, 58)};
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k, v, n, d, ts) VALUES (:k, :v, :n, :d, :ts)",
                            {"a", Value(), *Decimal::parse("1234567.89"), day, stamp}),
              0)
        << sqlca.sqlErrText();
    std::vector<Value> row;
    ASSERT_EQ(sqlca.selectInto("SELECT k, v, n, d, ts FROM t_item WHERE k = :k", {"a"}, row,
                               {ValueType::String, ValueType::String, ValueType::Number,
                                ValueType::Date, ValueType::DateTime}),
              0)
        << sqlca.sqlErrText();
    EXPECT_EQ(row[0], Value("a"));
    EXPECT_TRUE(row[1].isNull());
    EXPECT_EQ(row[2], Value(*Decimal::parse("1234567.89")));
    EXPECT_EQ(row[3], Value(day));
    EXPECT_EQ(row[4], Value(stamp));

    // Comparing with typed parameters finds the row on both back ends.
    EXPECT_EQ(sqlca.selectInto("SELECT k FROM t_item WHERE d = :d AND ts <= :ts AND n > :n",
                               {day, stamp, Decimal(1000)}, row),
              0)
        << sqlca.sqlErrText();
}

// The server infers each parameter's type from where it stands, as SQLite takes any value
// anywhere: one statement runs on both back ends.
TEST_P(TransactionTest, ParametersTakeTheTypeTheirPlaceWants) {
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k, n) VALUES ('a', 1.25), ('b', 2.5)"), 0);
    std::vector<Value> row;
    ASSERT_EQ(sqlca.selectInto("SELECT substr('abc', :s, :n)", {int64_t{2}, int64_t{1}}, row), 0)
        << sqlca.sqlErrText();
    EXPECT_EQ(row, std::vector<Value>{Value("b")});
    ASSERT_EQ(sqlca.selectInto("SELECT round(n, :places) FROM t_item WHERE k = :k",
                               {int64_t{1}, "a"}, row, {ValueType::Number}),
              0)
        << sqlca.sqlErrText();
    EXPECT_EQ(row, std::vector<Value>{Value(*Decimal::parse("1.3"))});
    // One name, a text in one place and a number in the other.
    ASSERT_EQ(sqlca.selectInto("SELECT :x || 'a', :x + 1", {int64_t{5}}, row,
                               {ValueType::String, ValueType::Long}),
              0)
        << sqlca.sqlErrText();
    EXPECT_EQ(row, (std::vector<Value>{Value("5a"), Value(int64_t{6})}));
    // A null tested for null, and the optional filter reports are written with.
    ASSERT_EQ(sqlca.selectInto("SELECT :a IS NULL", {Value()}, row, {ValueType::Bool}), 0)
        << sqlca.sqlErrText();
    EXPECT_EQ(row, std::vector<Value>{Value(true)});
    ASSERT_EQ(sqlca.selectInto("SELECT count(*) FROM t_item WHERE (:n IS NULL OR n > :n)",
                               {Value()}, row, {ValueType::Long}),
              0)
        << sqlca.sqlErrText();
    EXPECT_EQ(row, std::vector<Value>{Value(int64_t{2})});
    ASSERT_EQ(sqlca.selectInto("SELECT count(*) FROM t_item WHERE (:n IS NULL OR n > :n)",
                               {int64_t{2}}, row, {ValueType::Long}),
              0)
        << sqlca.sqlErrText();
    EXPECT_EQ(row, std::vector<Value>{Value(int64_t{1})});
    if (GetParam() == Backend::PostgreSql) {
        ASSERT_EQ(sqlca.selectInto("SELECT :d::date + :n", {"2024-02-28", int64_t{2}}, row,
                                   {ValueType::Date}),
                  0)
            << sqlca.sqlErrText();
        EXPECT_EQ(row, std::vector<Value>{Value(*Date::fromYmd(2024, 3, 1))});
    }
    // Inside a transaction the retry of a statement whose types the server could not tell
    // leaves the transaction usable.
    ASSERT_EQ(sqlca.execute("UPDATE t_item SET v = :v WHERE k = 'a'", {"x"}), 0);
    ASSERT_EQ(sqlca.selectInto("SELECT :a IS NULL, :b", {int64_t{7}, int64_t{8}}, row,
                               {ValueType::Bool, ValueType::Long}),
              0)
        << sqlca.sqlErrText();
    EXPECT_EQ(row, (std::vector<Value>{Value(false), Value(int64_t{8})}));
    EXPECT_EQ(sqlca.commit(), 0) << sqlca.sqlErrText();
}

TEST_P(TransactionTest, FailedStatementUndoesOnlyItself) {
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES (:k)", {"a"}), 0);
    EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES (:k)", {"a"}), -1);
    EXPECT_TRUE(sqlca.inTransaction());
    EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES (:k)", {"b"}), 0) << sqlca.sqlErrText();
    // A script is one unit: its first statement goes when its second fails.
    EXPECT_EQ(sqlca.executeScript("INSERT INTO t_item (k) VALUES ('c'); "
                                  "INSERT INTO t_item (k) VALUES ('a');"),
              -1);
    EXPECT_EQ(sqlca.commit(), 0) << sqlca.sqlErrText();
    Transaction other = connected();
    EXPECT_EQ(count(other), 2);
}

// After some errors the database drops the whole transaction by itself: SQLite when the disk
// is full, PostgreSQL when COMMIT fails. The work before the error is gone, so what follows
// must not quietly open a new transaction that the host would take for the old one.
TEST_P(TransactionTest, ATransactionTheDatabaseRolledBackStopsUntilTheHostRollsBack) {
    const std::string lost =
        "the database rolled the transaction back after an earlier error: roll back to go on";
    if (GetParam() == Backend::PostgreSql) {
        ASSERT_EQ(sqlca.execute("CREATE TABLE t_once (k INTEGER, "
                                "CONSTRAINT t_once_k UNIQUE (k) DEFERRABLE INITIALLY DEFERRED)"),
                  0);
        ASSERT_EQ(sqlca.commit(), 0);
    }
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('a')"), 0);
    if (GetParam() == Backend::Sqlite) {
        std::vector<Value> pages;
        ASSERT_EQ(sqlca.selectInto("PRAGMA page_count", {}, pages, {ValueType::Long}), 0);
        ASSERT_EQ(
            sqlca.selectInto("PRAGMA max_page_count = " + std::to_string(pages[0].asLong() + 1), {},
                             pages),
            0);
        EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k, v) VALUES ('big', :v)",
                                {std::string(100000, 'x')}),
                  -1);
        EXPECT_EQ(sqlca.sqlErrText(), "database or disk is full");
    } else {
        ASSERT_EQ(sqlca.execute("INSERT INTO t_once (k) VALUES (1), (1)"), 0);
        EXPECT_EQ(sqlca.execute("COMMIT"), -1);
        EXPECT_EQ(sqlca.sqlState(), "23505");
    }
    EXPECT_FALSE(sqlca.inTransaction());

    EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('b')"), -1);
    EXPECT_EQ(sqlca.sqlErrText(), lost);
    std::vector<Value> row;
    EXPECT_EQ(sqlca.selectInto("SELECT count(*) FROM t_item", {}, row), -1);
    EXPECT_EQ(sqlca.sqlErrText(), lost);
    EXPECT_EQ(sqlca.commit(), -1);
    EXPECT_EQ(sqlca.sqlErrText(), lost);
    EXPECT_EQ(sqlca.rollback(), 0);

    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('c')"), 0) << sqlca.sqlErrText();
    ASSERT_EQ(sqlca.commit(), 0);
    Transaction other = connected();
    EXPECT_EQ(count(other), 1);
    EXPECT_EQ(count(other, "k = 'c'"), 1);
}

TEST_P(TransactionTest, RollbackAndDisconnectUndoUncommittedWork) {
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('a')"), 0);
    EXPECT_EQ(sqlca.rollback(), 0);
    EXPECT_FALSE(sqlca.inTransaction());
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('b')"), 0);
    sqlca.disconnect();
    Transaction other = connected();
    EXPECT_EQ(count(other), 0);
}

TEST_P(TransactionTest, NotConnected) {
    Transaction idle;
    std::vector<Value> row;
    EXPECT_EQ(idle.selectInto("SELECT 1", {}, row), -1);
    EXPECT_EQ(idle.sqlErrText(), "not connected to a database");
    EXPECT_EQ(idle.execute("DELETE FROM t_item"), -1);
    EXPECT_EQ(idle.commit(), -1);
    EXPECT_EQ(idle.sqlErrText(), "not connected to a database");
}

TEST_P(TransactionTest, ReconnectAfterTheConnectionIsLost) {
    ASSERT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('kept')"), 0);
    ASSERT_EQ(sqlca.commit(), 0);
    if (GetParam() == Backend::PostgreSql) {
        // The server ends our session as a restart would.
        std::vector<Value> pid;
        ASSERT_EQ(sqlca.selectInto("SELECT pg_backend_pid()", {}, pid, {ValueType::Long}), 0);
        Transaction admin = connected();
        std::vector<Value> done;
        ASSERT_EQ(
            admin.selectInto("SELECT pg_terminate_backend(CAST(:pid AS integer))", {pid[0]}, done),
            0)
            << admin.sqlErrText();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('lost')"), -1);
        EXPECT_NE(sqlca.sqlErrText().find("terminat"), std::string::npos) << sqlca.sqlErrText();
    } else {
        sqlca.disconnect();
        EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('lost')"), -1);
        EXPECT_EQ(sqlca.sqlErrText(), "not connected to a database");
    }
    EXPECT_FALSE(sqlca.isConnected());
    ASSERT_EQ(sqlca.connect(url()), 0) << sqlca.sqlErrText();
    EXPECT_EQ(count(sqlca), 1);
    EXPECT_EQ(sqlca.execute("INSERT INTO t_item (k) VALUES ('again')"), 0);
    EXPECT_EQ(sqlca.commit(), 0);
}

TEST_P(TransactionTest, PrimaryKeyHoldsUnderTwoConnections) {
    Transaction first = connected();
    Transaction second = connected();
    ASSERT_EQ(first.execute("INSERT INTO t_item (k, v) VALUES (:k, :v)", {"same", "first"}), 0);
    long secondCode = 0;
    std::string secondText;
    // The second writer waits for the first one's transaction, then finds the key taken.
    std::thread writer([&] {
        secondCode =
            second.execute("INSERT INTO t_item (k, v) VALUES (:k, :v)", {"same", "second"});
        secondText = second.sqlErrText();
        (void)second.commit();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(first.commit(), 0) << first.sqlErrText();
    writer.join();
    EXPECT_EQ(secondCode, -1);
    EXPECT_FALSE(secondText.empty());
    EXPECT_EQ(count(sqlca), 1);
    std::vector<Value> row;
    ASSERT_EQ(sqlca.selectInto("SELECT v FROM t_item WHERE k = 'same'", {}, row), 0);
    EXPECT_EQ(row[0], Value("first"));
}

TEST_P(TransactionTest, BlobsCarryTextInTheCodePage) {
    ASSERT_EQ(sqlca.execute("CREATE TABLE t_blob (k VARCHAR(10) PRIMARY KEY, b " +
                            std::string(GetParam() == Backend::Sqlite ? "BLOB" : "BYTEA") + ")"),
              0);
    ASSERT_EQ(sqlca.execute("INSERT INTO t_blob (k) VALUES ('a')"), 0);

    const std::string gbk = "release 9;\ntext(text=\"供应商结算单 ~\"金额~\" ￥1,234.50\")\n";
    EXPECT_EQ(sqlca.updateBlob("UPDATE t_blob SET b = :b WHERE k = :k", gbk, {"a"}), 0)
        << sqlca.sqlErrText();
    std::string bytes;
    ASSERT_EQ(sqlca.selectBlobBytes("SELECT b FROM t_blob WHERE k = :k", {"a"}, bytes), 0);
    EXPECT_EQ(bytes, encodeText(gbk, "GB18030").value());
    EXPECT_NE(bytes, gbk) << "stored in the code page, not as UTF-8";
    std::string text;
    ASSERT_EQ(sqlca.selectBlob("SELECT b FROM t_blob WHERE k = :k", {"a"}, text), 0);
    EXPECT_EQ(text, gbk);

    // GB18030 holds every character; GBK does not, and then nothing is written.
    const std::string beyond = "扩展B区𠀀 and 😀";
    ASSERT_EQ(sqlca.updateBlob("UPDATE t_blob SET b = :b WHERE k = :k", beyond, {"a"}), 0);
    ASSERT_EQ(sqlca.selectBlob("SELECT b FROM t_blob WHERE k = :k", {"a"}, text), 0);
    EXPECT_EQ(text, beyond);
    sqlca.setCodePage("GBK");
    EXPECT_EQ(sqlca.updateBlob("UPDATE t_blob SET b = :b WHERE k = :k", "旧" + beyond, {"a"}), -1);
    EXPECT_EQ(sqlca.sqlErrText(),
              "the character '𠀀' at position 6 cannot be written in code page GBK");
    sqlca.setCodePage("GB18030");
    ASSERT_EQ(sqlca.selectBlob("SELECT b FROM t_blob WHERE k = :k", {"a"}, text), 0);
    EXPECT_EQ(text, beyond);

    // Bytes that are not text of the code page are an error, not garbage.
    ASSERT_EQ(sqlca.updateBlobBytes("UPDATE t_blob SET b = :b WHERE k = :k", "ok \x81", {"a"}), 0);
    EXPECT_EQ(sqlca.selectBlob("SELECT b FROM t_blob WHERE k = :k", {"a"}, text), -1);
    EXPECT_EQ(sqlca.sqlErrText(), "the bytes are not valid GB18030 text at byte 4");

    EXPECT_EQ(sqlca.updateBlob("UPDATE t_blob SET b = :b WHERE k = :k", "x", {"none"}), 100);
    EXPECT_EQ(sqlca.selectBlob("SELECT b FROM t_blob WHERE k = :k", {"none"}, text), 100);
    ASSERT_EQ(sqlca.execute("UPDATE t_blob SET b = NULL"), 0);
    text = "old";
    EXPECT_EQ(sqlca.selectBlob("SELECT b FROM t_blob WHERE k = :k", {"a"}, text), 0);
    EXPECT_EQ(text, "");
}

TEST_P(TransactionTest, ARowAndItsBlobsComeFromOneStatement) {
    const std::string blob = GetParam() == Backend::Sqlite ? "BLOB" : "BYTEA";
    ASSERT_EQ(sqlca.execute("CREATE TABLE t_two (k VARCHAR(10) PRIMARY KEY, n INTEGER, a " + blob +
                            ", b " + blob + ")"),
              0);
    ASSERT_EQ(sqlca.execute("INSERT INTO t_two (k, n) VALUES ('a', 7), ('b', 8)"), 0);
    const std::string frame = "release 9;\ntext(text=\"供应商结算单\")\n";
    ASSERT_EQ(sqlca.updateBlob("UPDATE t_two SET a = :a WHERE k = :k", frame, {"a"}), 0);
    std::vector<Value> row;
    ASSERT_EQ(sqlca.selectIntoWithBlobs("SELECT n, a, b FROM t_two WHERE k = :k", {"a"}, row,
                                        {ValueType::Long}, {1, 2}),
              0)
        << sqlca.sqlErrText();
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], Value(7));
    EXPECT_EQ(row[1], Value(frame));
    EXPECT_EQ(row[2], Value(""));  // a null blob reads as no text
    EXPECT_EQ(sqlca.selectIntoWithBlobs("SELECT n, a FROM t_two WHERE k = :k", {"x"}, row,
                                        {ValueType::Long}, {1}),
              100);
    EXPECT_EQ(sqlca.selectIntoWithBlobs("SELECT n, a FROM t_two", {}, row, {ValueType::Long}, {1}),
              -1);
    ASSERT_EQ(sqlca.updateBlobBytes("UPDATE t_two SET b = :b WHERE k = :k", "ok \x81", {"a"}), 0);
    row = {Value("kept")};
    EXPECT_EQ(sqlca.selectIntoWithBlobs("SELECT n, b FROM t_two WHERE k = :k", {"a"}, row,
                                        {ValueType::Long}, {1}),
              -1);
    EXPECT_EQ(sqlca.sqlErrText(), "the bytes are not valid GB18030 text at byte 4");
    EXPECT_EQ(row, std::vector<Value>{Value("kept")});
}

TEST_P(TransactionTest, AddressLineReadsTheSameOnBothBackEnds) {
    ASSERT_TRUE(initSchema(sqlca).ok());
    std::string line;
    EXPECT_EQ(readAddressLine(sqlca, line), 0) << sqlca.sqlErrText();
    EXPECT_EQ(line, "地  址:    联系电话: ");
    ASSERT_EQ(sqlca.execute("INSERT INTO t_Privatepara (code, value) VALUES ('02', :v)",
                            {"南京市中山南路218号"}),
              0);
    EXPECT_EQ(readAddressLine(sqlca, line), 0);
    EXPECT_EQ(line, "地  址: 南京市中山南路218号   联系电话: ");
    ASSERT_EQ(sqlca.execute("INSERT INTO t_Privatepara (code, value) VALUES ('06', :v)",
                            {"025-84561234"}),
              0);
    EXPECT_EQ(readAddressLine(sqlca, line), 0);
    EXPECT_EQ(line, "地  址: 南京市中山南路218号   联系电话: 025-84561234");
}

PRINT_DB_BACKENDS(TransactionTest);

TEST(DatabaseUrl, Forms) {
    EXPECT_EQ(parseDatabaseUrl("sqlite:/tmp/a.db").value().target, "/tmp/a.db");
    EXPECT_EQ(parseDatabaseUrl("sqlite:///tmp/a.db").value().target, "/tmp/a.db");
    EXPECT_EQ(parseDatabaseUrl("data/demo.db").value().backend, Backend::Sqlite);
    EXPECT_EQ(parseDatabaseUrl("postgresql://u@h/db").value().backend, Backend::PostgreSql);
    EXPECT_EQ(parseDatabaseUrl("host=h dbname=d").value().backend, Backend::PostgreSql);
    EXPECT_EQ(parseDatabaseUrl("  ").error().message, "empty database URL");
    EXPECT_EQ(parseDatabaseUrl("sqlite:").error().message,
              "no file name in database URL 'sqlite:'");
    EXPECT_EQ(parseDatabaseUrl("mysql://h/db").error().message,
              "unsupported database URL 'mysql://h/db': use sqlite:PATH or postgresql://...");

    Transaction t;
    EXPECT_EQ(t.connect("mysql://h/db"), -1);
    EXPECT_FALSE(t.isConnected());
    EXPECT_EQ(t.connect("sqlite:/no/such/folder/x.db"), -1);
    EXPECT_EQ(t.sqlErrText(), "cannot open /no/such/folder/x.db: unable to open database file");
    ConnectOptions existingOnly;
    existingOnly.createSqliteFile = false;
    EXPECT_EQ(t.connect("sqlite:/tmp/print-no-such-file.db", existingOnly), -1);
    EXPECT_EQ(t.sqlErrText(), "no database file at /tmp/print-no-such-file.db");
}

TEST(DatabaseUrl, PathsHoldingEqualSignsAndPasswordsInErrors) {
    for (const char* path : {"sqlite:host=h dbname=d", "data/a=b.db", "/tmp/x=1.db", "c=d.db"}) {
        auto parsed = parseDatabaseUrl(path);
        ASSERT_TRUE(parsed.ok()) << path;
        EXPECT_EQ(parsed.value().backend, Backend::Sqlite) << path;
    }
    EXPECT_EQ(parseDatabaseUrl("sqlite:host=h dbname=d").value().target, "host=h dbname=d");
    EXPECT_EQ(parseDatabaseUrl("dbname = d host=h").value().backend, Backend::PostgreSql);

    EXPECT_EQ(parseDatabaseUrl("mysql://u:secret@h/db").error().message,
              "unsupported database URL 'mysql://u:***@h/db': use sqlite:PATH or postgresql://...");
    EXPECT_EQ(parseDatabaseUrl("mysql://h/db?user=u&password=secret&x=1").error().message,
              "unsupported database URL 'mysql://h/db?user=u&password=***&x=1': use sqlite:PATH "
              "or postgresql://...");
    EXPECT_EQ(parseDatabaseUrl("postgres:host=h password='se cret' dbname=d").error().message,
              "unsupported database URL 'postgres:host=h password=*** dbname=d': use "
              "sqlite:PATH or postgresql://...");
    Transaction t;
    EXPECT_EQ(t.connect("odbc://sa:p%40ss@127.0.0.1/db"), -1);
    EXPECT_EQ(t.sqlErrText(),
              "unsupported database URL 'odbc://sa:***@127.0.0.1/db': use sqlite:PATH or "
              "postgresql://...");
}

TEST(DatabaseUrl, AFileThatIsNoDatabaseIsRefused) {
    test::TempDir dir;
    std::string path = dir.path("text.db");
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("this is a text file, long enough to be taken for a database header\n", f);
    std::fclose(f);
    Transaction t;
    EXPECT_EQ(t.connect("sqlite:" + path), -1);
    EXPECT_EQ(t.sqlErrText(), "cannot open " + path + ": file is not a database");
}

TEST(Placeholders, TranslatedOutsideLiteralsCommentsAndCasts) {
    auto pg = translatePlaceholders(
        "SELECT ':a', \"b:c\", x::int, :p, :P, :q_2 -- :r\n/* :s */ FROM t "
        "WHERE $$ :t $$ = E'\\' :u' AND y = :p",
        Backend::PostgreSql);
    EXPECT_EQ(pg.text,
              "SELECT ':a', \"b:c\", x::int, $1, $2, $3 -- :r\n/* :s */ FROM t "
              "WHERE $$ :t $$ = E'\\' :u' AND y = $4");
    EXPECT_EQ(pg.names, (std::vector<std::string>{"p", "q_2"}));
    // Every use is numbered apart, so that the server infers each one's type in its place.
    std::vector<size_t> uses;
    for (const PlaceholderSlot& slot : pg.slots) uses.push_back(slot.name);
    EXPECT_EQ(uses, (std::vector<size_t>{0, 0, 1, 0}));

    auto lite = translatePlaceholders("SELECT 'it''s :x', :b, :a, :b, :1 FROM t", Backend::Sqlite);
    EXPECT_EQ(lite.text, "SELECT 'it''s :x', ?1, ?2, ?1, :1 FROM t");
    EXPECT_EQ(lite.names, (std::vector<std::string>{"b", "a"}));

    EXPECT_EQ(leadingKeyword("  /* x */ -- y\n (Update t"), "update");
    EXPECT_EQ(statementKind("WITH RECURSIVE a(x) AS (SELECT 1 UNION SELECT x + 1 FROM a), "
                            "\"update\" AS (SELECT ')') DELETE FROM t"),
              "delete");
}

TEST(Placeholders, NestedCommentsBracketsBackquotesAndSlicesAreSkipped) {
    auto pg = translatePlaceholders(
        "SELECT /* a /* :x */ :y */ arr[lo:hi], arr[lo : hi], arr[1:2], arr[:i], :p",
        Backend::PostgreSql);
    EXPECT_EQ(pg.text,
              "SELECT /* a /* :x */ :y */ arr[lo:hi], arr[lo : hi], arr[1:2], arr[$1], $2");
    EXPECT_EQ(pg.names, (std::vector<std::string>{"i", "p"}));

    // SQLite does not nest comments and has no arrays: brackets quote names.
    auto lite = translatePlaceholders("SELECT [a:b], `c:d`, `e``:f` /* /* :x */ :y FROM t",
                                      Backend::Sqlite);
    EXPECT_EQ(lite.text, "SELECT [a:b], `c:d`, `e``:f` /* /* :x */ ?1 FROM t");
    EXPECT_EQ(lite.names, (std::vector<std::string>{"y"}));
}

}  // namespace
}  // namespace print::db

namespace print::db {

TEST(PostgresConnect, AServerThatNeverAnswersTimesOutWithAClearError) {
    // A listener on loopback that never accepts: the connection is made by the kernel, but no
    // server ever answers the start-up message.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string url = "postgresql://nobody@127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) +
                      "/x?connect_timeout=2";
    Transaction sqlca;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sqlca.connect(url), -1);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(20));
    EXPECT_NE(sqlca.sqlErrText().find("cannot connect to the PostgreSQL server"), std::string::npos)
        << sqlca.sqlErrText();
    EXPECT_FALSE(sqlca.isConnected());
    ::close(listener);
}

}  // namespace print::db

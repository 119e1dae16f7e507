// The role and permission model of room accounts: rank ties, which rights manage which roles,
// the role masks, and the account editor's switches and the string it saves.

#include "core/functions/permissions.h"
#include "features/room_admin/role_permissions.h"

#include <QtTest/QTest>

namespace {

// One character per position, 0 to 16, where '1' means the right is held. These two strings are
// the ends the helpers below start from, so a test names only the positions that matter to it.
const QString kNone(17, QLatin1Char('0'));
const QString kAll(17, QLatin1Char('1'));

// The least an account needs for these tests. A missing type leaves the key out altogether instead
// of storing a null.
QJsonObject user(qint64 strong, std::optional<qint64> type, const QString& permissions)
{
    QJsonObject o{{"strong", strong}, {"permissions", permissions}};
    if (type)
        o.insert("type", *type);
    return o;
}

// Starts from no rights and switches on the given positions, which must lie in 0 to 16 because the
// indexing does not lengthen the string. For example, grant({4, 16}) gives 00001000000000001. The
// order of the list makes no difference.
QString grant(std::initializer_list<int> positions)
{
    QString p = kNone;
    for (int i : positions)
        p[i] = QLatin1Char('1');
    return p;
}

// The counterpart of grant. The string is taken by value, so without(kAll, {4}) yields
// 11110111111111111 and leaves kAll as it was.
QString without(QString p, std::initializer_list<int> positions)
{
    for (int i : positions)
        p[i] = QLatin1Char('0');
    return p;
}

// Positions at which two strings differ.
QList<int> diff(const QString& a, const QString& b)
{
    QList<int> out;
    // Only the common length is compared, so a surplus tail would go unreported. The test that
    // uses this compares the full strings first.
    for (int i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a.at(i) != b.at(i))
            out << i;
    return out;
}

} // namespace

// Qt Test runs each slot once per row of its _data partner, and the column names there must match
// the QFETCH names. Every test that needs a RoleSwitchBoard builds its own, so no state passes
// between rows. Most follow one order: setTypeList gives the acting user and the edited account,
// then typeString loads the stored account or onUserTypeChange picks a role, and finally the
// permission string or type code is read back.
class TestRoomRoles : public QObject {
    Q_OBJECT
private slots:
    // Equal strength: only a master (1 or 5) holding account management outranks one without it;
    // the same pair read the other way round never does.
    void isStrongerTies_data()
    {
        QTest::addColumn<QJsonObject>("a");
        QTest::addColumn<QJsonObject>("b");
        QTest::addColumn<bool>("bOverA");
        QTest::addColumn<bool>("aOverB");
        // Position 4 is account management, the right that breaks a tie in strength.
        const QString on = grant({4});
        QTest::newRow("master 1 with 4 over member without") << user(7, 20, kNone) << user(7, 1, on) << true << false;
        QTest::newRow("master 5 with 4 over master 1 without") << user(7, 1, kNone) << user(7, 5, on) << true << false;
        QTest::newRow("both masters with 4") << user(7, 1, on) << user(7, 5, on) << false << false;
        QTest::newRow("both masters without 4") << user(7, 1, kNone) << user(7, 5, kNone) << false << false;
        QTest::newRow("super admin 10 with 4 is no master") << user(7, 20, kNone) << user(7, 10, on) << false << false;
        QTest::newRow("master with 4 against super admin with 4") << user(7, 10, on) << user(7, 1, on) << false << false;
        // Strength 8 against 7 settles it before position 4 is looked at: a wins although only b
        // holds the right and is a master.
        QTest::newRow("strength beats position 4") << user(8, 20, kNone) << user(7, 5, on) << false << true;
    }
    void isStrongerTies()
    {
        QFETCH(QJsonObject, a);
        QFETCH(QJsonObject, b);
        QFETCH(bool, bOverA);
        QFETCH(bool, aOverB);
        // The second argument is the one asked about: isStronger(a, b) is true when b outranks a.
        // Both directions are checked since a tie must give false twice.
        QCOMPARE(::isStronger(a, b), bOverA);
        QCOMPARE(::isStronger(b, a), aOverB);
    }

    // The one right that manages a role: granted alone it suffices, every other right without it does not.
    void canMange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("position");
        QTest::newRow("master 1") << 1 << 14;
        QTest::newRow("master 5") << 5 << 14;
        QTest::newRow("super admin") << 10 << 13;
        QTest::newRow("admin") << 15 << 12;
        QTest::newRow("member") << 20 << 11;
        // Type 100 answers to position 12, the same right as an admin, and not to 14 as the
        // masters do.
        QTest::newRow("top role 100") << 100 << 12;
    }
    void canMange()
    {
        QFETCH(int, type);
        QFETCH(int, position);
        const QJsonObject target = user(1, type, kNone);
        // The two checks together pin down a single position: one right alone is enough, and the
        // other sixteen without it are not.
        QVERIFY(::canMange(grant({position}), target));
        QVERIFY(!::canMange(without(kAll, {position}), target));
    }

    void roleMasks_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("accountManagement");
        QTest::addColumn<QString>("mask");
        QTest::newRow("member") << role_name::kMember << true << kNone;
        QTest::newRow("admin") << role_name::kAdmin << false << grant({0, 2, 3, 5, 10});
        QTest::newRow("super admin") << role_name::kSuperAdmin << true << grant({0, 1, 2, 3, 5, 6, 9, 10, 11, 12});
        QTest::newRow("master, management on") << role_name::kMaster << true << kAll;
        // Turning management off takes 14 and 16 out of the mask but leaves position 4 in it. The
        // switch at 4 must stay within the mask, or it could not be turned on again.
        QTest::newRow("master, management off") << role_name::kMaster << false << without(kAll, {14, 16});
        QTest::newRow("no role") << QString() << true << kNone;
        // Names are matched exactly: this lower-case spelling gets no rights, while
        // role_name::kMaster with the same flag gets all of them.
        QTest::newRow("unknown name") << QStringLiteral("master") << true << kNone;
    }
    void roleMasks()
    {
        QFETCH(QString, role);
        QFETCH(bool, accountManagement);
        QFETCH(QString, mask);
        QCOMPARE(mainPermission(role, accountManagement), mask);
    }

    void offeredRoles_data()
    {
        QTest::addColumn<QString>("actingPermissions");
        QTest::addColumn<int>("accountType"); // 0: a new account
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("members only") << grant({11}) << 0 << QStringList{"Member"};
        QTest::newRow("super admin without 14")
            << grant({11, 12, 13}) << 0 << QStringList{"Member", "Admin", "Super Admin"};
        // Rights 14 and 12 are listed backwards here, yet Admin is still expected before Master.
        QTest::newRow("fixed order") << grant({14, 12}) << 0 << QStringList{"Admin", "Master"};
        // The edited account is itself a master (type 5), so Master is offered though the acting
        // user lacks position 14. Otherwise the account's own role would be missing from the list.
        QTest::newRow("editing a master without 14") << grant({11}) << 5 << QStringList{"Member", "Master"};
        QTest::newRow("editing an admin without 14") << grant({12}) << 15 << QStringList{"Admin"};
    }
    void offeredRoles()
    {
        QFETCH(QString, actingPermissions);
        QFETCH(int, accountType);
        QFETCH(QStringList, offered);
        RoleSwitchBoard board;
        // The explicit optional in the first arm gives both arms a common type; 0 becomes nullopt,
        // a new account.
        const std::optional<QJsonObject> account
            = accountType ? std::optional<QJsonObject>(user(1, accountType, kNone)) : std::nullopt;
        board.setTypeList(user(9, 10, actingPermissions), account);
        QCOMPARE(board.offeredRoles(), offered);
        // setTypeList alone selects the first offered role, even when an account is given: the row
        // that edits a master expects Member here. The account's own role is chosen only once
        // typeString is called.
        QCOMPARE(board.chosenRole(), offered.first());
    }

    // A new account saved untouched: the first offered role, no right, a 17-character string.
    void newAccountDefaults()
    {
        RoleSwitchBoard board;
        board.setTypeList(user(9, 1, kAll), std::nullopt);
        QCOMPARE(board.chosenRole(), role_name::kMember);
        QCOMPARE(board.permissions(), kNone);
        QCOMPARE(board.typeCode(), 20);
    }

    // The role chooser's defaults: what the role's mask and the acting user's own rights both allow.
    void roleDefaults_data()
    {
        QTest::addColumn<QString>("actingPermissions");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("admin by a full master") << without(kAll, {4}) << role_name::kAdmin << grant({0, 2, 3, 5, 10});
        // The admin mask is 0, 2, 3, 5, 10; taking away the 3 and 10 that the acting user lacks
        // leaves 0, 2, 5.
        QTest::newRow("admin by one lacking 3 and 10")
            << without(kAll, {3, 10}) << role_name::kAdmin << grant({0, 2, 5});
        // Even with every right held by the acting user, a newly chosen master starts with switch
        // 4 off, and 14 and 16 are off with it.
        QTest::newRow("master, management off") << kAll << role_name::kMaster << without(kAll, {4, 14, 16});
        QTest::newRow("member") << kAll << role_name::kMember << kNone;
    }
    void roleDefaults()
    {
        QFETCH(QString, actingPermissions);
        QFETCH(QString, role);
        QFETCH(QString, expected);
        RoleSwitchBoard board;
        board.setTypeList(user(9, 1, actingPermissions), std::nullopt);
        board.onUserTypeChange(role);
        QCOMPARE(board.permissions(), expected);
    }

    // Only a top-role user flips account management; it changes exactly positions 4, 14 and 16.
    void masterSwitchFlipsOnly14And16()
    {
        RoleSwitchBoard board;
        board.setTypeList(user(9, 100, kAll), std::nullopt);
        board.onUserTypeChange(role_name::kMaster);
        const QString off = board.permissions();
        QCOMPARE(off, without(kAll, {4, 14, 16}));
        // One toggle must bring back 14 and 16 along with 4, since the result is compared with all
        // rights on. Turning it off again must return to exactly the earlier string.
        QVERIFY(board.toggle(4, true));
        QCOMPARE(board.permissions(), kAll);
        QVERIFY(board.toggle(4, false));
        QCOMPARE(board.permissions(), off);
        QCOMPARE(diff(kAll, off), (QList<int>{4, 14, 16}));
    }

    // A master changes what the mask and his own rights allow, never account management; a
    // super admin (type 10) changes nothing at all.
    void whoChangesSwitches_data()
    {
        QTest::addColumn<int>("actingType");
        QTest::addColumn<QString>("actingPermissions");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<int>>("changeable");
        QTest::newRow("master, admin role") << 1 << kAll << role_name::kAdmin << QList<int>{0, 2, 3, 5, 10};
        QTest::newRow("master lacking 2, admin role")
            << 5 << without(kAll, {2}) << role_name::kAdmin << QList<int>{0, 3, 5, 10};
        // Positions 4, 14 and 16 are absent: a master may not flip 4, and the other two stay
        // outside the mask while 4 is off.
        QTest::newRow("master, master role")
            << 1 << kAll << role_name::kMaster << QList<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15};
        // The acting user holds every right in the admin mask and still changes nothing, so it is
        // the type that decides here, not the rights.
        QTest::newRow("super admin") << 10 << grant({0, 2, 3, 5, 10, 11, 12, 13}) << role_name::kAdmin << QList<int>{};
        QTest::newRow("admin") << 15 << kAll << role_name::kMember << QList<int>{};
    }
    void whoChangesSwitches()
    {
        QFETCH(int, actingType);
        QFETCH(QString, actingPermissions);
        QFETCH(QString, role);
        QFETCH(QList<int>, changeable);
        RoleSwitchBoard board;
        board.setTypeList(user(9, actingType, actingPermissions), std::nullopt);
        board.onUserTypeChange(role);
        for (int position = 0; position < permission::kCount; ++position) {
            const QString before = board.permissions();
            // Asking for the opposite of the current value means an accepted toggle must alter the
            // string, so the return value and the string can be checked against the same list.
            const bool changed = board.toggle(position, !board.value(position));
            QCOMPARE(changed, changeable.contains(position));
            QCOMPARE(board.permissions() != before, changeable.contains(position));
            // Puts the position back so that the next one is tried from the same starting state.
            // After a refused toggle this asks for the value already there.
            board.toggle(position, before.at(position) == QLatin1Char('1'));
        }
    }

    // A stored right beyond the role's mask shows ticked, cannot be changed, and is saved as stored
    // until another role is chosen.
    void storedBitsBeyondMaskKept()
    {
        RoleSwitchBoard board;
        const QJsonObject member = user(1, 20, grant({2, 8}));
        board.setTypeList(user(9, 1, kAll), member);
        // Room colours are keyed by type code, so "20" supplies the member colour.
        board.setRoomColors(QJsonObject{{"20", "1|2|3"}});
        board.typeString(member);
        QCOMPARE(board.chosenRole(), role_name::kMember);
        QCOMPARE(board.roleColor(), QColor(1, 2, 3));
        QVERIFY(board.value(2));
        QVERIFY(!board.canEdit(2));
        QVERIFY(!board.toggle(2, false));
        QCOMPARE(board.permissions(), grant({2, 8}));
        QCOMPARE(board.typeCode(), 20);
        // Choosing a role discards the stored bits: 8 disappears, and 2 is on again only because
        // it belongs to the admin defaults.
        board.onUserTypeChange(role_name::kAdmin);
        QCOMPARE(board.permissions(), grant({0, 2, 3, 5, 10}));
    }

    // A short stored string leaves the later positions at the role's defaults.
    void shortStoredStringKeepsDefaults()
    {
        RoleSwitchBoard board;
        // Two characters cover positions 0 and 1 only. The admin default at 0 is overwritten with
        // off, while 2, 3, 5 and 10 keep their defaults.
        const QJsonObject admin = user(1, 15, "00");
        board.setTypeList(user(9, 1, kAll), admin);
        board.typeString(admin);
        QCOMPARE(board.permissions(), grant({2, 3, 5, 10}));
    }

    // The saved string follows position order, not the order the rows are listed in.
    void stringInPositionOrder_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("position 1 only (row 7)") << grant({1});
        QTest::newRow("positions 4 and 16") << grant({4, 16});
        QTest::newRow("alternating") << QStringLiteral("10101010101010101");
        QTest::newRow("all") << kAll;
    }
    void stringInPositionOrder()
    {
        QFETCH(QString, stored);
        RoleSwitchBoard board;
        QCOMPARE(RoleSwitchBoard::rowOrder().size(), 17);
        // The rows must not be listed in plain 0 to 16 order, or this test could not tell row
        // order from position order.
        QVERIFY(RoleSwitchBoard::rowOrder() != [] { QList<int> l; for (int i = 0; i < 17; ++i) l << i; return l; }());
        // Four surplus characters make the input 21 long; they must be ignored and not lengthen
        // the saved string.
        board.putPerm(stored + "1111");
        QCOMPARE(board.permissions(), stored);
        QCOMPARE(board.permissions().size(), 17);
        // Index 6 is the seventh row, and it carries position 1.
        QCOMPARE(board.switches().at(6).key, QStringLiteral("1"));
        QCOMPARE(board.switches().at(6).name, QStringLiteral("الغاء الحظر"));
    }

    void masterKind_data()
    {
        QTest::addColumn<int>("storedType");
        QTest::addColumn<int>("kind");
        QTest::newRow("master 1 is the young man") << 1 << 1;
        QTest::newRow("master 5 is the girl") << 5 << 2;
    }
    void masterKind()
    {
        QFETCH(int, storedType);
        QFETCH(int, kind);
        RoleSwitchBoard board;
        const QJsonObject master = user(1, storedType, kNone);
        board.setTypeList(user(9, 100, kAll), master);
        board.typeString(master);
        QCOMPARE(board.chosenRole(), role_name::kMaster);
        QCOMPARE(board.masterKind(), kind);
        QCOMPARE(board.typeCode(), storedType);
        // Switching the kind changes the saved type code within the same role: a stored 1 becomes
        // 5, and a stored 5 becomes 1.
        board.setMasterKind(kind == 1 ? 2 : 1);
        QCOMPARE(board.typeCode(), storedType == 1 ? 5 : 1);
    }

    void getColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("plain") << "255|0|0" << QColor(255, 0, 0);
        // Parts above 255 wrap instead of being clamped: 300 - 256 = 44.
        QTest::newRow("low 8 bits") << "300|20|10" << QColor(44, 20, 10);
        QTest::newRow("extra part") << "10|20|30|40" << QColor(10, 20, 30);
        // Fewer than three parts give black, whereas a fourth part is simply ignored.
        QTest::newRow("two parts") << "1|2" << QColor(Qt::black);
        QTest::newRow("letters") << "a|b|c" << QColor(Qt::black);
        QTest::newRow("empty") << "" << QColor(Qt::black);
    }
    void getColor()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QCOMPARE(::getColor(text), color);
    }
};

// The guiless main creates only a core application, so the tests run without a display; QColor is
// a plain value and needs none.
QTEST_GUILESS_MAIN(TestRoomRoles)
#include "tst_room_roles.moc"

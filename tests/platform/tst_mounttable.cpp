/*
 * Checks the mount table parser and the queries built on it against fixed mountinfo-style text, so
 * every test except the last one is independent of the machine's own mounts. parseLine feeds
 * single lines through parseMountInfoLine and compares each field. dataMounts parses whole tables
 * and filters them with dataMounts for a given home path, comparing the kept mounts, in order, as
 * one joined string. mountHolding asks which entry of a fixed four-line table holds a path.
 * unreadableTableIsSaid reads the real table and then a missing one, expecting an exception rather
 * than an empty list.
 */
#include "platform/MountTable.h"

#include <QTest>

#include <cstdio>
#include <unistd.h>

using platform::MountEntry;

// Each data-driven slot pair works as a unit: the _data slot builds the rows, and the matching
// slot reads the current row's columns by name through QFETCH and QTEST.
class TestMountTable : public QObject {
    Q_OBJECT
private slots:
    void parseLine_data();
    void parseLine();
    void dataMounts_data();
    void dataMounts();
    void mountHolding_data();
    void mountHolding();
    void unreadableTableIsSaid();
};

namespace {

// Renders entries as "mountPoint type" joined by ", ", so a whole expected result, order included,
// fits in one string column; an empty vector gives an empty string.
QString describe(const std::vector<MountEntry> &entries)
{
    QStringList parts;
    for (const MountEntry &entry : entries)
        parts << QString::fromStdString(entry.mountPoint + " " + entry.type);
    return parts.join(", ");
}

} // namespace

void TestMountTable::parseLine_data()
{
    // The columns after parsed are read only when the row parses; failing rows fill them with
    // empty arrays just to complete the row.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QByteArray>("mountPoint");
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("device");

    // Fields in order: mount id, parent id, major:minor, root within the file system, mount point,
    // options, optional fields, a lone "-", type, source, super options. Here device is 254:0 and
    // both root and mount point are "/".
    QTest::newRow("no optional fields") << QByteArray("28 1 254:0 / / rw,relatime - ext4 /dev/vda rw") << true << QByteArray("/")
                                        << QByteArray("/") << QByteArray("ext4") << QByteArray("/dev/vda") << QByteArray("254:0");
    // Three optional fields sit between the options and the "-". The parser has to skip however
    // many there are, so type lands on ext3 and not on master:1.
    QTest::newRow("several optional fields")
        << QByteArray("36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 shared:7 unbindable - ext3 /dev/root rw,errors=continue")
        << true << QByteArray("/mnt2") << QByteArray("/mnt1") << QByteArray("ext3") << QByteArray("/dev/root")
        << QByteArray("98:0");
    // Octal escapes are decoded: \040 becomes a blank, \011 a tab and \134 a backslash.
    QTest::newRow("escaped blank, tab and backslash")
        << QByteArray("40 28 8:17 / /media/My\\040Disk\\011x\\134y rw - vfat /dev/sdb1 rw") << true
        << QByteArray("/media/My Disk\tx\\y") << QByteArray("/") << QByteArray("vfat") << QByteArray("/dev/sdb1")
        << QByteArray("8:17");
    // \09 holds a non-octal digit and \04 ends after two digits, so both are copied as written
    // rather than decoded.
    QTest::newRow("backslash not followed by three octal digits stays")
        << QByteArray("40 28 8:17 / /a\\09b\\04 rw - vfat /dev/sdb1 rw") << true << QByteArray("/a\\09b\\04")
        << QByteArray("/") << QByteArray("vfat") << QByteArray("/dev/sdb1") << QByteArray("8:17");
    // The source field is unescaped as well, not just the mount point.
    QTest::newRow("escaped source of a network share")
        << QByteArray("50 28 0:55 / /net/docs rw shared:40 - cifs //server/My\\040Docs rw,vers=3.1.1") << true
        << QByteArray("/net/docs") << QByteArray("/") << QByteArray("cifs") << QByteArray("//server/My Docs")
        << QByteArray("0:55");
    // Only a "-" standing as a whole field after the options counts as the separator; "/-" in the
    // mount point position must not end the optional fields.
    QTest::newRow("a dash as the mount point is no separator")
        << QByteArray("60 28 8:2 / /- rw - ext4 /dev/sda2 rw") << true << QByteArray("/-") << QByteArray("/")
        << QByteArray("ext4") << QByteArray("/dev/sda2") << QByteArray("8:2");
    // Without a "-" field the line is rejected rather than read with shifted fields.
    QTest::newRow("no separator") << QByteArray("28 1 254:0 / / rw,relatime shared:1 ext4 /dev/vda rw") << false
                                  << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    // After the separator only the type follows, with no source, so the line is rejected.
    QTest::newRow("cut short after the separator") << QByteArray("28 1 254:0 / / rw,relatime - ext4") << false
                                                   << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                                                   << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << QByteArray() << QByteArray() << QByteArray()
                           << QByteArray();
}

void TestMountTable::parseLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, parsed);
    const std::optional<MountEntry> entry = platform::parseMountInfoLine(line.toStdString());
    QCOMPARE(entry.has_value(), parsed);
    if (!parsed)
        return;
    QTEST(QByteArray::fromStdString(entry->mountPoint), "mountPoint");
    QTEST(QByteArray::fromStdString(entry->root), "root");
    QTEST(QByteArray::fromStdString(entry->type), "type");
    QTEST(QByteArray::fromStdString(entry->source), "source");
    QTEST(QByteArray::fromStdString(entry->device), "device");
}

void TestMountTable::dataMounts_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("kept");

    // Pseudo, virtual and snap mounts appended to a table below. None of them is expected among
    // the data mounts, including the squashfs loop mount and the autofs at binfmt_misc.
    const QByteArray pseudo = "22 28 0:21 / /proc rw - proc proc rw\n"
                              "23 28 0:22 / /sys rw - sysfs sysfs rw\n"
                              "24 28 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
                              "27 24 0:25 / /dev/pts rw - devpts devpts rw\n"
                              "32 23 0:29 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
                              "33 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
                              "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
                              "43 22 0:40 / /proc/sys/fs/binfmt_misc rw - autofs systemd-1 rw\n"
                              "44 23 0:41 / /sys/fs/fuse/connections rw - fusectl fusectl rw\n"
                              "45 28 0:42 / /run rw - tmpfs tmpfs rw\n"
                              "46 28 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n";
    // With home under /, only the ext4 root survives among all the pseudo entries.
    QTest::newRow("only the disk among pseudo file systems")
        << (QByteArray("28 1 8:1 / / rw - ext4 /dev/sda1 rw\n") + pseudo) << QByteArray("/root") << "/ ext4";
    // The mount holding /home/ann comes first. The rest follow sorted by mount point, so /
    // precedes /boot and /srv although /srv is listed earlier in the table.
    QTest::newRow("home's file system first, the others by mount point")
        << QByteArray("28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "29 28 8:33 / /srv rw - xfs /dev/sdc1 rw\n"
                      "30 28 8:17 / /home rw - ext4 /dev/sdb1 rw\n"
                      "31 28 8:49 / /boot rw - vfat /dev/sdd1 rw\n")
        << QByteArray("/home/ann") << "/home ext4, / ext4, /boot vfat, /srv xfs";
    // Three btrfs mounts share device 0:31. Only /home, which holds home, is kept; / and /var are
    // dropped.
    QTest::newRow("btrfs subvolumes once, at the one holding home")
        << QByteArray("28 1 0:31 /@ / rw - btrfs /dev/nvme0n1p2 rw,subvol=/@\n"
                      "29 28 0:31 /@home /home rw - btrfs /dev/nvme0n1p2 rw,subvol=/@home\n"
                      "30 28 0:31 /@var /var rw - btrfs /dev/nvme0n1p2 rw,subvol=/@var\n"
                      "31 28 259:1 / /boot/efi rw - vfat /dev/nvme0n1p1 rw\n")
        << QByteArray("/home/ann") << "/home btrfs, /boot/efi vfat";
    // Neither btrfs mount holds /root, so of the two sharing 0:44 the shorter mount point /data is
    // kept over /data/x, though /data/x is listed first.
    QTest::newRow("btrfs subvolumes once, at the shortest mount point")
        << QByteArray("28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "30 28 0:44 /@data/x /data/x rw - btrfs /dev/sdb rw\n"
                      "31 28 0:44 /@data /data rw - btrfs /dev/sdb rw\n")
        << QByteArray("/root") << "/ ext4, /data btrfs";
    // Entries on 254:0 with roots /srv/www and /etc/hosts are bind mounts of the root disk and
    // fold into /.
    QTest::newRow("bind mounts of one disk once")
        << QByteArray("28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                      "60 28 254:0 /srv/www /var/www rw - ext4 /dev/vda rw\n"
                      "61 28 254:0 /etc/hosts /etc/hosts rw - ext4 /dev/vda rw\n")
        << QByteArray("/root") << "/ ext4";
    // NFS, CIFS, sshfs over FUSE and fuseblk are all kept. The sort is byte order, placing
    // /media/usb before the /mnt entries.
    QTest::newRow("network and FUSE file systems")
        << QByteArray("28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "70 28 0:60 / /mnt/nas rw - nfs4 nas:/export rw\n"
                      "71 28 0:61 / /mnt/share rw - cifs //srv/share rw\n"
                      "72 28 0:62 / /mnt/remote rw - fuse.sshfs me@host: rw\n"
                      "73 28 0:63 / /media/usb rw - fuseblk /dev/sdb1 rw\n")
        << QByteArray("/root") << "/ ext4, /media/usb fuseblk, /mnt/nas nfs4, /mnt/remote fuse.sshfs, /mnt/share cifs";
    // The tmpfs at /run is dropped, while the tmpfs at /home is kept because it holds /home/ann.
    QTest::newRow("a tmpfs only when it holds home")
        << QByteArray("28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "45 28 0:42 / /run rw - tmpfs tmpfs rw\n"
                      "46 28 0:43 / /home rw - tmpfs tmpfs rw\n")
        << QByteArray("/home/ann") << "/home tmpfs, / ext4";
    // The tmpfs mounted later at /mnt hides the ext4 from /dev/sdb1, which is dropped; the tmpfs
    // goes too, since it does not hold home.
    QTest::newRow("a mount hidden by a later one at the same place")
        << QByteArray("28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "80 28 8:17 / /mnt rw - ext4 /dev/sdb1 rw\n"
                      "81 28 0:50 / /mnt rw - tmpfs tmpfs rw\n")
        << QByteArray("/root") << "/ ext4";
    // An overlay root and ZFS datasets are all kept, each dataset at its own mount point.
    QTest::newRow("zfs datasets and a container's overlay root")
        << QByteArray("28 1 0:70 / / rw - overlay overlay rw,lowerdir=/a,upperdir=/b\n"
                      "90 28 0:71 / /tank rw - zfs tank rw\n"
                      "91 28 0:72 / /tank/media rw - zfs tank/media rw\n")
        << QByteArray("/root") << "/ overlay, /tank zfs, /tank/media zfs";
}

void TestMountTable::dataMounts()
{
    QFETCH(QByteArray, table);
    QFETCH(QByteArray, home);
    // The parsed table and home path go to dataMounts, and its result is compared through
    // describe.
    QTEST(describe(platform::dataMounts(platform::parseMountInfo(table.toStdString()), home.toStdString())), "kept");
}

void TestMountTable::mountHolding_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("mountPoint");

    QTest::newRow("the root") << QByteArray("/") << QByteArray("/");
    QTest::newRow("below a mount") << QByteArray("/home/ann/x") << QByteArray("/home");
    QTest::newRow("the mount point itself") << QByteArray("/home") << QByteArray("/home");
    // Matching is by whole path components: /homework shares the prefix /home, but only / holds
    // it.
    QTest::newRow("a name that only begins like a mount point") << QByteArray("/homework") << QByteArray("/");
    // /data/x is mounted first and /data later over it, so the /data mount hides /data/x and holds
    // /data/x/y despite being the shorter prefix.
    QTest::newRow("a later mount over an earlier one above it") << QByteArray("/data/x/y") << QByteArray("/data");
    // A relative path has no holding mount; the empty column matches the empty QByteArray chosen
    // when holding is empty.
    QTest::newRow("relative") << QByteArray("home") << QByteArray();
}

void TestMountTable::mountHolding()
{
    QFETCH(QByteArray, path);
    const std::vector<MountEntry> table = platform::parseMountInfo("28 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                                   "29 28 8:17 / /home rw - ext4 /dev/sdb1 rw\n"
                                                                   "30 28 8:33 / /data/x rw - ext4 /dev/sdc1 rw\n"
                                                                   "31 28 8:49 / /data rw - ext4 /dev/sdd1 rw\n");
    const std::optional<MountEntry> holding = platform::mountHolding(table, path.toStdString());
    QTEST(holding ? QByteArray::fromStdString(holding->mountPoint) : QByteArray(), "mountPoint");
}

void TestMountTable::unreadableTableIsSaid()
{
    // Without an argument the running system's table is read, which the test expects to be
    // non-empty.
    QVERIFY(!platform::readMountTable().empty());
    try {
        // A missing file must raise runtime_error naming the path and the system's reason, not
        // yield an empty vector; reaching QFAIL means nothing was thrown.
        platform::readMountTable("/nonexistent/mountinfo");
        QFAIL("a missing mount table was taken for an empty one");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), "cannot read the mount table /nonexistent/mountinfo: No such file or directory");
    }
}

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mounttable.moc"

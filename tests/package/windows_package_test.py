#!/usr/bin/env python3
"""The Windows packages as a user gets them, run on the Linux side: CPack builds the ZIP and the
installer from the build tree; the ZIP must hold exactly the programs and documents; the
installer must be a 64-bit per-user one and install silently under Wine, into the given folder,
programs that need no DLL beyond Windows' own and the data files beside them (the simulator
reads its default rules from there); it must register the stand-in control's class and add its
Start-menu and uninstaller entries; its uninstaller must take all of that away.

The installer runs in a Wine prefix of its own (made once, beside the packages): the other
Windows tests register the stand-in's class in the build tree's prefix while they run.

windows_package_test.py --cpack CPACK --objdump OBJDUMP --build BUILD_DIR --source SOURCE_DIR
                        --clsid {...} --work WORK_DIR [--control FILE] [--programs FILE...]
                        [--data PATH...]
"""

import argparse
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

WINE = "/usr/lib/wine/wine64"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Tillbridge"
DOCUMENTS = ["LICENSE.txt", "README.txt", "tillbridge.ico"]
UNINSTALLER = "Uninstall.exe"
DATA_FOLDER = r"AppData\Local\Tillbridge"
# Start-menu entries by the program they start: the link's name, and what the link must name
# (its program, its icon, its working folder).
SHORTCUTS = {
    "tillbridge-console.exe": ("Tillbridge.lnk",
                               ["tillbridge-console.exe", "tillbridge.ico", DATA_FOLDER]),
    "tillgate-sim.exe": ("Tillgate Simulator.lnk", ["tillgate-sim.exe", DATA_FOLDER]),
}
# IMAGE_FILE_MACHINE_AMD64: a 32-bit installer does not start under this 64-bit-only Wine, and
# only a 64-bit process can load the 64-bit control to register it.
MACHINE_AMD64 = 0x8664

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


class Prefix:
    """Runs Windows programs in a Wine prefix, their output kept in a file: a Wine server started
    by them inherits their descriptors, and must not hold ctest's pipe."""

    def __init__(self, path, source):
        self.env = dict(os.environ, WINEPREFIX=path, WINEDEBUG="-all",
                        # No menu entries of the installed shortcuts in the real user's home.
                        WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=")
        self.path = path
        status, output = self.run([os.path.join(source, "scripts", "wine-prefix.sh")])
        if status != 0:
            sys.exit(f"the Wine prefix {path} could not be made: {output}")

    def run(self, command, timeout=180):
        with tempfile.TemporaryFile() as output:
            status = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=output, stderr=subprocess.STDOUT,
                                    timeout=timeout).returncode
            output.seek(0)
            return status, output.read().decode("utf-8", "replace")

    def wine(self, *arguments):
        return self.run([WINE, *arguments])

    def wait_for_all(self):
        """Waits until every program of the prefix has ended (the uninstaller runs as a copy of
        itself that its first process does not wait for)."""
        self.run(["wineserver", "-w"])

    def stop(self):
        self.run(["wineserver", "-k"])

    def value(self, key, name=None):
        """The value of a registry key (its default value without a name), None when the key or
        the value does not exist."""
        status, text = self.wine("reg", "query", key, *(["/v", name] if name else ["/ve"]))
        if status != 0:
            return None
        for line in text.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[1].startswith("REG_"):
                return parts[2]
        return None

    def has_key(self, key):
        return self.wine("reg", "query", key)[0] == 0

    def start_menu(self):
        """The Start-menu programs folders of the prefix's users, the Public one aside."""
        pattern = os.path.join(self.path, "drive_c", "users", "*", "AppData", "Roaming",
                               "Microsoft", "Windows", "Start Menu", "Programs")
        return [p for p in glob.glob(pattern) if "/users/Public/" not in p]


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def pe_machine(data):
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    if data[offset:offset + 4] != b"PE\0\0":
        return None
    return struct.unpack_from("<H", data, offset + 4)[0]


def check_installer_image(installer):
    with open(installer, "rb") as f:
        data = f.read()
    check(pe_machine(data) == MACHINE_AMD64,
          f"{installer}: not a 64-bit Windows program (machine {pe_machine(data)})")
    # The manifest asks for no elevation (RequestExecutionLevel user).
    check(b'level="asInvoker"' in data and b"requireAdministrator" not in data,
          f"{installer}: its manifest does not run it as the invoking user")


def check_zip(archive, expected):
    with zipfile.ZipFile(archive) as z:
        names = {n for n in z.namelist() if not n.endswith("/")}
        check(z.testzip() is None, f"{archive}: a damaged member")
    top = os.path.basename(archive)[:-len(".zip")]
    wanted = {f"{top}/{name}" for name in expected}
    check(names == wanted, f"{archive}: holds {sorted(names)}, expected {sorted(wanted)}")


def class_servers(prefix, clsid):
    """The InprocServer32 of the class under the user's and the machine's class roots."""
    key = rf"Software\Classes\CLSID\{clsid}\InprocServer32"
    return {root: prefix.value(rf"{root}\{key}") for root in ("HKCU", "HKLM")}


def remove_leftovers(prefix, install_dir, clsid):
    """A run stopped half-way leaves its install behind in the reused prefix."""
    shutil.rmtree(install_dir, ignore_errors=True)
    for root in ("HKCU", "HKLM"):
        prefix.wine("reg", "delete", rf"{root}\{UNINSTALL_KEY}", "/f")
        prefix.wine("reg", "delete", rf"{root}\Software\Classes\CLSID\{clsid}", "/f")
    for folder in prefix.start_menu():
        shutil.rmtree(os.path.join(folder, "Tillbridge"), ignore_errors=True)


def files_under(folder):
    """The files under a folder, by their paths from it with "/" between the parts."""
    return {os.path.relpath(os.path.join(top, name), folder).replace(os.sep, "/")
            for top, _, names in os.walk(folder) for name in names}


def check_installed(prefix, install_dir, programs, data, control, clsid):
    present = files_under(install_dir)
    wanted = set(programs + data + DOCUMENTS + [UNINSTALLER])
    check(present == wanted, f"installed {sorted(present)}, expected {sorted(wanted)}")

    uninstaller = windows_path(os.path.join(install_dir, UNINSTALLER)).lower()
    command = prefix.value(rf"HKCU\{UNINSTALL_KEY}", "UninstallString")
    check(command is not None and command.strip('"').lower() == uninstaller,
          f"HKCU uninstall entry: UninstallString {command!r}, expected {uninstaller!r}")
    check(prefix.value(rf"HKCU\{UNINSTALL_KEY}", "DisplayName") == "Tillbridge",
          "HKCU uninstall entry: no DisplayName Tillbridge")
    check(not prefix.has_key(rf"HKLM\{UNINSTALL_KEY}"),
          "an uninstall entry for all users (HKLM) was written")

    if control:
        server = windows_path(os.path.join(install_dir, control)).lower()
        servers = class_servers(prefix, clsid)
        check(any(s is not None and s.lower() == server for s in servers.values()),
              f"class {clsid} is not registered to {server}: {servers}")

    for program, (name, texts) in SHORTCUTS.items():
        if program not in programs:
            continue
        links = [os.path.join(f, "Tillbridge", name) for f in prefix.start_menu()]
        link = next((l for l in links if os.path.isfile(l)), None)
        if check(link is not None, f"no Start-menu entry among {links}"):
            with open(link, "rb") as f:
                data = f.read().lower()
            for text in texts:
                check(text.lower().encode("utf-16-le") in data or text.lower().encode() in data,
                      f"{link} does not name {text}")


def check_imports(prefix, install_dir, programs, objdump):
    """Each installed program runs alone: it imports only DLLs that Windows itself has (those of
    the prefix's system32), none of the compiler's runtime."""
    system = {n.lower() for n in os.listdir(os.path.join(prefix.path, "drive_c", "windows",
                                                         "system32"))}
    for program in programs:
        path = os.path.join(install_dir, program)
        if not os.path.isfile(path):
            continue
        listing = subprocess.run([objdump, "-p", path], capture_output=True, text=True,
                                 check=True).stdout
        imports = [line.split(":", 1)[1].strip() for line in listing.splitlines()
                   if line.strip().startswith("DLL Name:")]
        check(imports, f"{program}: no imports found")
        foreign = [name for name in imports if name.lower() not in system]
        check(not foreign, f"{program} imports DLLs that Windows does not have: {foreign}")


def check_simulator_reads_its_rules(prefix, install_dir):
    """The installed simulator finds its default rules beside it: it gets as far as the rules
    file it is given, which does not exist, and refuses that one (exit status 2)."""
    missing = windows_path(os.path.join(install_dir, "no-such-rules.yaml"))
    status, output = prefix.wine(os.path.join(install_dir, "tillgate-sim.exe"), "--rules", missing)
    check(status == 2 and f"cannot read the rules file {missing}" in output,
          f"the installed simulator with --rules {missing}: exit status {status}, {output!r}")


def check_removed(prefix, install_dir, clsid):
    check(not os.path.exists(install_dir),
          f"{install_dir} is left: {os.listdir(install_dir) if os.path.isdir(install_dir) else ''}")
    check(not prefix.has_key(rf"HKCU\{UNINSTALL_KEY}"), "the uninstall entry is left")
    servers = class_servers(prefix, clsid)
    check(all(s is None for s in servers.values()), f"class {clsid} is still registered: {servers}")
    for folder in prefix.start_menu():
        check(not os.path.exists(os.path.join(folder, "Tillbridge")),
              f"the Start-menu folder is left in {folder}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpack", required=True)
    parser.add_argument("--objdump", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--clsid", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--control", help="the stand-in control's file, when it is built")
    parser.add_argument("--programs", nargs="*", default=[])
    parser.add_argument("--data", nargs="*", default=[],
                        help="data files installed beside the programs, by their paths from them")
    args = parser.parse_args()

    packages = os.path.join(args.work, "packages")
    shutil.rmtree(packages, ignore_errors=True)
    subprocess.run([args.cpack, "--config", os.path.join(args.build, "CPackConfig.cmake"),
                    "-B", packages], check=True, stdout=subprocess.DEVNULL)
    archives = glob.glob(os.path.join(packages, "*.zip"))
    installers = glob.glob(os.path.join(packages, "*.exe"))
    if len(archives) != 1 or len(installers) != 1:
        sys.exit(f"cpack made {archives} and {installers}, expected one ZIP and one installer")

    programs = args.programs + ([args.control] if args.control else [])
    check_zip(archives[0], programs + args.data + DOCUMENTS)
    check_installer_image(installers[0])

    prefix = Prefix(os.path.join(args.work, "wineprefix"), args.source)
    install_dir = os.path.join(args.work, "install")
    try:
        remove_leftovers(prefix, install_dir, args.clsid)
        status, output = prefix.wine(installers[0], "/S", "/D=" + windows_path(install_dir))
        check(status == 0, f"the installer ended with {status}: {output}")
        check_installed(prefix, install_dir, programs, args.data, args.control, args.clsid)
        check_imports(prefix, install_dir, programs, args.objdump)
        if "tillgate-sim.exe" in programs:
            check_simulator_reads_its_rules(prefix, install_dir)

        status, output = prefix.wine(os.path.join(install_dir, UNINSTALLER), "/S")
        check(status == 0, f"the uninstaller ended with {status}: {output}")
        prefix.wait_for_all()
        check_removed(prefix, install_dir, args.clsid)
    finally:
        prefix.stop()

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    if not failures:
        print(f"{os.path.basename(installers[0])} and {os.path.basename(archives[0])}: "
              f"installed, registered and removed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

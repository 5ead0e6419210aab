# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
BOOK       ?=
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-quick format test-asan fuzz-ci windows test-windows run-windows bench install clean

all: build

deps:
	@./tools/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

configure: $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Opens the window on a fresh copy of the sample book (or on BOOK=path).
run: build
	@if [ -n "$(BOOK)" ]; then exec ./$(BUILD)/quorl_epub "$(BOOK)"; fi; \
	exec tools/run-sample ./$(BUILD)/quorl_epub

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The quick loop: every test but the few slow ones (EPUBCheck runs, memory
# bounds, hostile books), which `make test` and CI run too.
test-quick: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

# Lays out every C++ source as .clang-format says (make test checks it).
format: deps
	tools/check-format --fix

# The Windows programs, cross-built with mingw-w64 into $(WIN_BUILD)/, with
# the release's zip and MSI in dist/, and their tests run under Wine.
WIN_BUILD ?= build-win
$(WIN_BUILD)/build.ninja: | deps
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake $(CMAKE_ARGS)

windows: $(WIN_BUILD)/build.ninja
	cmake --build $(WIN_BUILD) -j $(JOBS)

# Then qepub.exe is checked against the Linux qepub of $(BUILD)/, book for
# book (tools/qepub-cross-check).
test-windows: windows configure
	tools/windows-tests $(WIN_BUILD) -j $(JOBS)
	cmake --build $(BUILD) -j $(JOBS) --target qepub
	tools/qepub-cross-check $(BUILD) $(WIN_BUILD)

# Opens the Windows window under Wine, in the build's own prefix, on a fresh
# copy of the sample book (or on BOOK=path).
run-windows: windows
	@build="$$PWD/$(WIN_BUILD)"; . tools/wine-env; \
	if [ -n "$(BOOK)" ]; then exec wine "$$build/quorl_epub.exe" "$(BOOK)"; fi; \
	exec tools/run-sample wine "$$build/quorl_epub.exe"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# built with clang, in a tree that also holds the archive reader's fuzz
# target (fuzz-ci).
ASAN_CONFIGURE = CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQUORL_SANITIZE=ON -DQUORL_FUZZ=ON $(CMAKE_ARGS)
test-asan: deps
	$(ASAN_CONFIGURE)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

# The packing and unpacking tests (the archive's, qepub's, the save faults and
# the hostile books) under ThreadSanitizer; a few minutes on two cores. Left
# out: the open of a 1 GiB entry, a test of memory bounds that outruns its
# child's deadline under ThreadSanitizer. The tree leaves the Qt window out
# and builds everything else, so it also shows that the core (zip/,
# platform/, the form of app/core/, qepub) and its tests build without Qt
# Widgets.
TSAN_BUILD ?= build-tsan
.PHONY: test-tsan
TSAN_TESTS ?= ^(Pack|Unzip|ZipFile|RawInflate|DeflateSplit|Qepub|Makers/QepubReadsOtherTools|SaveFaults|HostileBooks)
TSAN_LEFT_OUT ?= ^HostileBooks.AnHonestEntryOfOneGibibyteOpens$$
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORL_SANITIZE=thread \
	  -DQUORL_QT_FACE=OFF $(CMAKE_ARGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
	  ctest --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)' -E '$(TSAN_LEFT_OUT)'

.PHONY: clean-tsan
clean: clean-tsan
clean-tsan:
	rm -rf $(TSAN_BUILD)

# The archive reader under libFuzzer, built in the sanitizer tree, with a
# fixed seed and a bounded number of runs over the committed seeds (the
# hostile books of tests/hostile/books/ and the books of other tools in
# tests/fuzz/corpus/), so that a run is repeatable (a few minutes on two
# cores). A crash, a sanitizer report, a leak, a run of more than 30 seconds
# or 2 GB fails it; what failed is kept in $(ASAN_BUILD)/.
FUZZ_RUNS ?= 80000
fuzz-ci: deps
	$(ASAN_CONFIGURE)
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target fuzz_unzip
	rm -rf $(ASAN_BUILD)/corpus && mkdir -p $(ASAN_BUILD)/corpus
	$(ASAN_BUILD)/tests/fuzz/fuzz_unzip -seed=1 -runs=$(FUZZ_RUNS) -max_len=65536 -timeout=30 \
	  -rss_limit_mb=2048 -artifact_prefix=$(ASAN_BUILD)/ -print_final_stats=1 \
	  $(ASAN_BUILD)/corpus tests/hostile/books tests/fuzz/corpus

# Builds in Release and times unpack, pack and the change check against common
# tools and the bench's own floors; prints the table and writes docs/PERFORMANCE.md.
bench: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORL_BENCH=ON $(CMAKE_ARGS)
	cmake --build build-release -j $(JOBS) --target bench_tools
	bench/run_bench build-release

# The Debian package dist/quorl-epub_<version>_amd64.deb, from a Release build
# of its own for /usr with Debian's hardening flags (no debugging information:
# the programs are stripped). Only the installed programs are built, no tests.
PACKAGE_BUILD ?= build-package
.PHONY: package test-package clean-package
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
	  -DCMAKE_C_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" $(CMAKE_ARGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target quorl_epub qepub qepub_qtcore quorl_package_files
	cd $(PACKAGE_BUILD) && cpack

# Builds the package, checks it and installs it on this machine with apt-get,
# runs the installed programs, then removes it again (tools/package-test).
# Installs system-wide, so it is never part of `make test`.
test-package: package
	tools/package-test $(PACKAGE_BUILD)

clean: clean-package
clean-package:
	rm -rf $(PACKAGE_BUILD) dist/*.deb

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN_BUILD)

# Two commands for a newcomer: `make run` and `make test`. Both install what is missing first.
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?=
BUILD ?= build$(if $(SANITIZE),-$(SANITIZE))
JOBS ?= $(shell nproc)

.PHONY: deps build run test clean

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DMORQA_SANITIZE=$(SANITIZE)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/viewer/morqa-capture

test: build
	bash scripts/run-tests.sh $(BUILD)

clean:
	rm -rf build build-address build-thread

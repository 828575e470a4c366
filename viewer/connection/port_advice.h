// What a user with no serial port to choose from can do about it, in one sentence for this system.
#pragma once

const char* noPortAdvice();

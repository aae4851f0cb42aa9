#pragma once
// Everything callers of compound files need in one include.
#include "platform/storage/storage_api.h"
#include "platform/storage/storage_errors.h"
#include "platform/storage/storage_interfaces.h"
#include "platform/storage/task_memory.h"

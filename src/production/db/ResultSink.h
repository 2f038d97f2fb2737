#pragma once
// Where the line and the stations hand each finished product's result: the results database behind an
// outbox (ResultStore), or a stand-in in tests. submit() returns at once; the row is on its way once it is in
// the outbox, and lands in the database when the server takes it.

#include "production/db/ResultRecord.h"

namespace vc {

class ResultSink
{
public:
    virtual ~ResultSink() = default;
    // Hands over the final result of one product (once per serial number). false with *error when the row
    // could not even be put in the outbox (the disk refused it); the product's record file is unaffected.
    virtual bool submit(const ResultRow &row, QString *error) = 0;
    // Rows in the outbox, not yet in the database.
    virtual int waitingCount() const = 0;
};

} // namespace vc

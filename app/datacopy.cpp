/*
 * Places a configuration at a given centroid and size by overwriting its recorded scale and
 * restoring it, and deep-copies a data set with each specimen's recorded centroid and size carried
 * over.
 */
#include "app/datacopy.h"

#include "model/specimen.h"

namespace vek {

void Rescale(TSpecimen& s, double cx, double cy, double size)
{
    s.setOrigCentroid({cx, cy, 0});
    s.setOrigCsize(size);
    s.RestoreOrigScale();
}

std::unique_ptr<TdataList> CopyOfData(const TdataList& data)
{
    auto copy = std::make_unique<TdataList>();
    copy->setAnyImages(data.AnyImages());
    for (const auto& s : data) {
        std::unique_ptr<TSpecimen> c;
        s->CopyTo(c);
        c->setOrigCentroid(s->OrigCentroid());
        c->setOrigCsize(s->OrigCsize());
        copy->Add(std::move(c));
    }
    return copy;
}

} // namespace vek

#pragma once

#include <vector>

namespace Platform::Vision {

// For each word, the markers holding it with their TF-IDF weight, so a frame
// is scored against only the markers that share its words: the cost follows
// the frame's words and their lists, not the size of the database.
class InvertedIndex {
public:
    struct Candidate {
        int marker{-1};
        float score{0}; // cosine of the two TF-IDF vectors, 0 to 1
    };

    // `markerWords[m]` lists the words of marker m's features (repeats count).
    void Build(int words, const std::vector<std::vector<int>>& markerWords);
    // The `count` best-scoring markers sharing words with `frameWords`, best first.
    std::vector<Candidate> Query(std::vector<int> frameWords, int count) const;
    int Markers() const { return m_Markers; }

private:
    struct Posting {
        int marker{-1};
        float weight{0}; // the marker's normalised weight of that word
    };

    std::vector<std::vector<Posting>> m_Postings;
    std::vector<float> m_Idf;
    int m_Markers{0};
};

} // namespace Platform::Vision

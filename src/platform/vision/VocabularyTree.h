#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace Platform::Vision {

// A tree of binary words over 256-bit descriptors (ORB's): each node splits its
// descriptors by k-means under the Hamming distance, with centres made of the
// majority bit of their members. A descriptor's word is the leaf it descends
// to.
class VocabularyTree {
public:
    static constexpr int kDescriptorBytes = 32;

    struct Options {
        int branching{10}; // children per node
        int depth{5};      // levels below the root; at most branching^depth words
        int iterations{8}; // k-means rounds per node at most
    };

    // Trains from the rows of `descriptors` (CV_8UC1, kDescriptorBytes wide);
    // the same data and seed give the same tree.
    void Train(const cv::Mat& descriptors, const Options& options, std::uint32_t seed);
    // The word of a descriptor, or -1 before training.
    int Word(const std::uint8_t* descriptor) const;
    int Words() const { return m_Words; }
    int Nodes() const { return static_cast<int>(m_Nodes.size()); }
    bool Empty() const { return m_Nodes.empty(); }

private:
    using Centre = std::array<std::uint8_t, kDescriptorBytes>;
    struct Node {
        Centre centre{};
        int firstChild{-1};
        int children{0};
        int word{-1};
    };

    void Split(int node, std::vector<int> members, int level, std::uint32_t& state);
    std::vector<Centre> Seed(const std::vector<int>& members, int count,
                             std::uint32_t& state) const;
    std::vector<std::vector<int>> Cluster(const std::vector<int>& members,
                                          std::vector<Centre>& centres) const;
    const std::uint8_t* Row(int index) const;

    Options m_Options{};
    cv::Mat m_Training; // only while training
    std::vector<Node> m_Nodes;
    int m_Words{0};
};

} // namespace Platform::Vision

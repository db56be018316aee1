#!/usr/bin/python3
"""Trains a small convolutional character model on the sets quillon_convolution_sets wrote and
exports it to ONNX (opset 11, which OpenCV 4.6 reads).

The sets are already what recognition feeds the model (the C++ input function wrote them); this
program only trains, measures and exports. Fixed seeds and one thread, so a run reproduces its file.

Usage: train_cnn.py SETS_DIR STEM OUT.onnx [--epochs N] [--classes N] [--architecture NAME]
"""
import argparse
import json
import sys

import numpy as np
import torch
from torch import nn


def conv_block(inputs, outputs, pool, separable=False):
    """A 3 x 3 convolution (or a depthwise one and a 1 x 1 across channels), batch norm, ReLU."""
    if separable:
        layers = [nn.Conv2d(inputs, inputs, 3, padding=1, groups=inputs, bias=False), nn.BatchNorm2d(inputs), nn.ReLU(),
                  nn.Conv2d(inputs, outputs, 1, bias=False)]
    else:
        layers = [nn.Conv2d(inputs, outputs, 3, padding=1, bias=False)]
    layers += [nn.BatchNorm2d(outputs), nn.ReLU()]
    if pool:
        layers.append(nn.MaxPool2d(2))
    return layers


def head(features, hidden, classes):
    return [nn.Flatten(), nn.Dropout(0.3), nn.Linear(features, hidden), nn.ReLU(), nn.Linear(hidden, classes)]


# The architectures weighed against each other (scripts/weigh-networks.sh): pooling early keeps every
# one a few million multiply-adds a character or less. "wide" is shipped: the only one that kept the
# held-out digits' figure.
ARCHITECTURES = {
    "wide": lambda classes: nn.Sequential(
        *conv_block(1, 16, True), *conv_block(16, 32, True), *conv_block(32, 64, True), *conv_block(64, 64, False),
        *head(64 * 16, 128, classes)),
    "half": lambda classes: nn.Sequential(
        *conv_block(1, 8, True), *conv_block(8, 16, True), *conv_block(16, 32, True), *conv_block(32, 32, False),
        *head(32 * 16, 96, classes)),
    "three-quarter": lambda classes: nn.Sequential(
        *conv_block(1, 12, True), *conv_block(12, 24, True), *conv_block(24, 48, True), *conv_block(48, 48, False),
        *head(48 * 16, 128, classes)),
    "separable": lambda classes: nn.Sequential(
        *conv_block(1, 16, True), *conv_block(16, 32, True, True), *conv_block(32, 64, True, True),
        *conv_block(64, 64, False, True), *head(64 * 16, 128, classes)),
    # the 32 x 32 input averaged down to 16 x 16 inside the model: recognition's input stays as it is
    "small-input": lambda classes: nn.Sequential(
        nn.AvgPool2d(2), *conv_block(1, 24, True), *conv_block(24, 48, True), *conv_block(48, 64, False),
        *head(64 * 16, 128, classes)),
}


def multiply_adds(net: nn.Module) -> int:
    """Multiply-adds of one character through the convolutions and the fully connected layers."""
    total = 0

    def count(layer, inputs, output):
        nonlocal total
        if isinstance(layer, nn.Conv2d):
            total += output.numel() * layer.in_channels // layer.groups * layer.kernel_size[0] * layer.kernel_size[1]
        elif isinstance(layer, nn.Linear):
            total += layer.in_features * layer.out_features

    hooks = [layer.register_forward_hook(count) for layer in net.modules() if isinstance(layer, (nn.Conv2d, nn.Linear))]
    net.eval()
    with torch.no_grad():
        net(torch.zeros(1, 1, 32, 32))
    for hook in hooks:
        hook.remove()
    return total


def load(sets: str, stem: str, part: str):
    x = np.load(f"{sets}/{stem}_{part}_x.npy").astype(np.float32) / 255.0
    y = np.load(f"{sets}/{stem}_{part}_y.npy")
    return torch.from_numpy(x).unsqueeze(1), torch.from_numpy(y)


def shifted(images: torch.Tensor, generator: torch.Generator) -> torch.Tensor:
    """Each image moved by up to two pixels each way: the crop's box is never exact."""
    moved = torch.zeros_like(images)
    dx, dy = torch.randint(-2, 3, (2,), generator=generator).tolist()
    src = images[:, :, max(0, -dy):32 - max(0, dy), max(0, -dx):32 - max(0, dx)]
    moved[:, :, max(0, dy):max(0, dy) + src.shape[2], max(0, dx):max(0, dx) + src.shape[3]] = src
    return moved


def reshaped(images: torch.Tensor, generator: torch.Generator) -> torch.Tensor:
    """Each image turned, scaled, sheared, moved and its strokes thickened or thinned on its own, as
    hands differ: the sets draw every character a fixed number of times, so passes over them would
    otherwise see the same drawings again."""
    n = images.shape[0]

    def uniform(low, high):
        return low + (high - low) * torch.rand(n, generator=generator)

    angle, shear = uniform(-0.17, 0.17), uniform(-0.25, 0.25)
    scale_x, scale_y = uniform(0.85, 1.15), uniform(0.85, 1.15)
    cos, sin = torch.cos(angle), torch.sin(angle)
    theta = torch.zeros(n, 2, 3)
    theta[:, 0, 0] = cos / scale_x
    theta[:, 0, 1] = (-sin + shear * cos) / scale_x
    theta[:, 1, 0] = sin / scale_y
    theta[:, 1, 1] = (cos + shear * sin) / scale_y
    theta[:, 0, 2], theta[:, 1, 2] = uniform(-0.1, 0.1), uniform(-0.1, 0.1)
    grid = nn.functional.affine_grid(theta, list(images.shape), align_corners=False)
    out = nn.functional.grid_sample(images, grid, align_corners=False)
    stroke = torch.rand(n, generator=generator).view(n, 1, 1, 1)
    thicker = nn.functional.max_pool2d(out, 3, 1, 1)
    thinner = -nn.functional.max_pool2d(-out, 3, 1, 1)
    out = torch.where(stroke < 0.2, thicker, torch.where(stroke > 0.92, torch.maximum(thinner, out * 0.6), out))
    return out


def accuracy(net: nn.Module, x: torch.Tensor, y: torch.Tensor) -> float:
    net.eval()
    with torch.no_grad():
        right = sum(int((net(x[i:i + 512]).argmax(1) == y[i:i + 512]).sum()) for i in range(0, len(x), 512))
    return right / max(len(x), 1)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("sets")
    parser.add_argument("stem")
    parser.add_argument("out")
    parser.add_argument("--classes", type=int, required=True)
    parser.add_argument("--epochs", type=int, default=12)
    parser.add_argument("--seed", type=int, default=20261216)
    parser.add_argument("--architecture", choices=sorted(ARCHITECTURES), default="wide")
    parser.add_argument("--reshape", action="store_true", help="turn, scale, shear and thicken each training image anew every pass")
    args = parser.parse_args()

    torch.manual_seed(args.seed)
    torch.set_num_threads(1)
    generator = torch.Generator().manual_seed(args.seed)
    train_x, train_y = load(args.sets, args.stem, "train")
    test_x, test_y = load(args.sets, args.stem, "test")
    net = ARCHITECTURES[args.architecture](args.classes)
    macs = multiply_adds(net)
    weights = sum(p.numel() for p in net.parameters())
    optimiser = torch.optim.Adam(net.parameters(), lr=2e-3)
    schedule = torch.optim.lr_scheduler.OneCycleLR(optimiser, max_lr=2e-3, total_steps=args.epochs * ((len(train_x) + 127) // 128))
    loss = nn.CrossEntropyLoss(label_smoothing=0.05)
    for epoch in range(args.epochs):
        net.train()
        order = torch.randperm(len(train_x), generator=generator)
        for start in range(0, len(order), 128):
            batch = order[start:start + 128]
            optimiser.zero_grad()
            images = shifted(train_x[batch], generator)
            if args.reshape:
                images = reshaped(images, generator)
            loss(net(images), train_y[batch]).backward()
            optimiser.step()
            schedule.step()
        print(f"{args.stem} epoch {epoch + 1}: test {accuracy(net, test_x, test_y):.4f}", flush=True)

    net.eval()
    test = accuracy(net, test_x, test_y)
    torch.onnx.export(net, torch.zeros(1, 1, 32, 32), args.out, opset_version=11, input_names=["image"],
                      output_names=["scores"], dynamic_axes={"image": {0: "batch"}, "scores": {0: "batch"}})
    print(json.dumps({"model": args.stem, "architecture": args.architecture, "multiplyAdds": macs, "weights": weights, "training": len(train_x), "test": len(test_x),
                      "testAccuracy": round(test, 4)}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
